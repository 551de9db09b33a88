#pragma once
// Screenshots: the primary monitor, the whole desktop (every monitor) or one rectangle,
// taken natively through the platform's screen capture. Screen vision keeps them in memory
// (the *_image operations); the file operations write the same pixels as a PNG into this
// user's private temporary folder (velto-<uid>, mode 0700) for a caller that needs a file,
// which owns it from then on and removes it when done.
//
// Coordinates are those of the pointer and of clicks: root-window pixels, (0, 0) at the
// desktop's top-left corner.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "platform/screen_capture.hpp"

namespace velto::platform {
struct Platform;
}

namespace velto::vision::screenshots {

// Where screenshots come from: the capture and the monitors it is laid out in.
struct ScreenSource {
    platform::ScreenCapture* capture = nullptr;  // null: this platform cannot read the screen
    platform::MonitorList monitors;
};

// The platform's capture, with the monitors taken as the whole desktop for now.
ScreenSource screen_source(platform::Platform* platform);

// The file name prefixes, and the words for each capture in its errors.
inline constexpr std::string_view kAreaPrefix = "velto_area";
inline constexpr std::string_view kPrimaryPrefix = "velto_primary";
inline constexpr std::string_view kVirtualPrefix = "velto_virtual";

// The primary monitor (the first one when none is marked primary), or System InputInit
// "X11 primary screenshot failed: {reason}".
std::expected<platform::Monitor, core::AppError> primary_monitor(const ScreenSource& source);
// The rectangle around every monitor.
std::expected<platform::ScreenRect, core::AppError> virtual_bounds(const ScreenSource& source);

// In memory, opaque BGRA. Failures are System InputInit "X11 {description} failed:
// {reason}", the description being "area screenshot", "primary screenshot" or "virtual
// desktop screenshot"; without a capture, "Failed to execute X11 screen capture: {reason}".
std::expected<platform::ScreenImage, core::AppError> area_image(const ScreenSource& source, std::int32_t x, std::int32_t y,
                                                                std::int32_t width, std::int32_t height);
std::expected<platform::ScreenImage, core::AppError> primary_image(const ScreenSource& source);
std::expected<platform::ScreenImage, core::AppError> virtual_image(const ScreenSource& source);
// The part `part` (in the monitor's own pixels, lying inside it) of the primary
// screenshot, read from the screen alone into `into`, whose memory is used again when it
// is already of the size (a full screen is some megabytes, each fresh page a fault);
// failures read as the primary screenshot's.
std::expected<void, core::AppError> primary_part_into(const ScreenSource& source, const platform::Monitor& primary,
                                                      const platform::ScreenRect& part, platform::ScreenImage& into);

// As files: the path of a PNG that exists and is not empty.
std::expected<std::filesystem::path, core::AppError> area_capture(const ScreenSource& source, std::int32_t x, std::int32_t y,
                                                                  std::int32_t width, std::int32_t height);
std::expected<std::filesystem::path, core::AppError> primary_screen(const ScreenSource& source);
std::expected<std::filesystem::path, core::AppError> virtual_desktop(const ScreenSource& source);

// "{folder}/{prefix}_OCR_{ms}.png" in this user's private temporary folder, {ms} the
// milliseconds since the Unix epoch; System InputInit when that folder is refused.
std::expected<std::filesystem::path, core::AppError> generate_screenshot_path(std::string_view prefix);
// The same name in a given folder, at a given time.
std::filesystem::path screenshot_path_in(const std::filesystem::path& folder, std::string_view prefix,
                                         std::uint64_t unix_ms);

// Nothing when the file exists and is not empty; otherwise System InputInit "Screenshot
// not created or empty: {path}".
std::expected<void, core::AppError> validate_screenshot_created(const std::filesystem::path& path);

// Writes a screenshot as a PNG at `path` (mode 0600, whole or not at all): the step the
// file operations share, for a caller that took its image itself.
std::expected<void, core::AppError> write_screenshot(const platform::ScreenImage& image, const std::filesystem::path& path,
                                                     std::string_view description);

}  // namespace velto::vision::screenshots
