/*
 * Takes pictures of a rectangle, the primary monitor or the whole desktop, either as pixels in
 * memory or as PNG files in the user's private temporary folder. A ScreenSource supplies the
 * capture and the monitor list; the image functions work out a rectangle in desktop coordinates
 * and capture it, and the file functions pass that result through to_file. Failures come back as
 * AppError values, and a source without a capture is refused before its pointer is used.
 */
#include "vision/screenshots/screenshots.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <system_error>

#include "core/files.hpp"
#include "platform/platform.hpp"
#include "system/screens/screen_info.hpp"
#include "vision/screenshots/png.hpp"

namespace velto::vision::screenshots {

namespace {

// These words go into the error text: a failed primary capture reads "X11 primary screenshot
// failed: " and then the reason.
constexpr std::string_view kArea = "area screenshot";
constexpr std::string_view kPrimary = "primary screenshot";
constexpr std::string_view kVirtual = "virtual desktop screenshot";

core::AppError failed(std::string_view description, const std::string& reason) {
    return core::AppError::input_init(fmt::format("X11 {} failed: {}", description, reason));
}

core::AppError no_capture() {
    return core::AppError::input_init("Failed to execute X11 screen capture: the screen cannot be read on this display");
}

// On success the list has at least one monitor. primary_monitor relies on this when it takes the
// front one, and virtual_bounds when it replaces its extreme starting values.
std::expected<std::vector<platform::Monitor>, std::string> list_monitors(const ScreenSource& source) {
    if (!source.monitors) return std::unexpected(std::string("the monitors are not known"));
    auto monitors = source.monitors();
    if (!monitors) return monitors;
    if (monitors->empty()) return std::unexpected(std::string("the desktop has no monitor"));
    return monitors;
}

// source.capture must not be null here. area_image checks it itself; primary_image and
// virtual_image have it checked while they look up their rectangle.
std::expected<platform::ScreenImage, core::AppError> capture(const ScreenSource& source, const platform::ScreenRect& area,
                                                             std::string_view description) {
    platform::ScreenImage image;
    if (auto done = source.capture->capture_into(area, image); !done)
        return std::unexpected(failed(description, done.error()));
    return image;
}

// Takes the capture's result whole, so a failed capture passes straight through before a path is
// made. The order after that matters: name the file, write it, then confirm on disk that it has
// content before its path is given out.
std::expected<std::filesystem::path, core::AppError> to_file(std::expected<platform::ScreenImage, core::AppError> image,
                                                             std::string_view prefix, std::string_view description) {
    if (!image) return std::unexpected(std::move(image.error()));
    auto path = generate_screenshot_path(prefix);
    if (!path) return std::unexpected(std::move(path.error()));
    if (auto written = write_screenshot(*image, *path, description); !written) return std::unexpected(written.error());
    if (auto valid = validate_screenshot_created(*path); !valid) return std::unexpected(valid.error());
    return *path;
}

std::uint64_t unix_ms_now() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    // A clock set before 1970 gives a negative count, which the unsigned cast would turn into a
    // huge number; it becomes 0 instead.
    return since.count() < 0 ? 0 : static_cast<std::uint64_t>(duration_cast<milliseconds>(since).count());
}

}  // namespace

// Without a platform or a screen capture the source stays empty, and the functions that take it
// then answer with no_capture. The capture is borrowed from the platform, which must outlive the
// source.
ScreenSource screen_source(platform::Platform* platform) {
    ScreenSource source;
    if (platform == nullptr || !platform->screen_capture) return source;
    source.capture = platform->screen_capture.get();
    source.monitors = system::screens::capture_monitors(platform->screens.get(), *platform->screen_capture);
    return source;
}

std::expected<platform::Monitor, core::AppError> primary_monitor(const ScreenSource& source) {
    if (source.capture == nullptr) return std::unexpected(no_capture());
    auto monitors = list_monitors(source);
    if (!monitors) return std::unexpected(failed(kPrimary, monitors.error()));
    auto primary = std::find_if(monitors->begin(), monitors->end(), [](const auto& m) { return m.primary; });
    // The first monitor flagged primary wins; when none is flagged, the first in the list stands
    // in for it.
    return primary != monitors->end() ? *primary : monitors->front();
}

// The smallest rectangle round all monitors, including any gaps between them. A 1280×1024 monitor
// at (-1280, 0) beside a 1920×1080 one at (0, 0) gives x -1280, y 0, width 3200 and height 1080.
std::expected<platform::ScreenRect, core::AppError> virtual_bounds(const ScreenSource& source) {
    if (source.capture == nullptr) return std::unexpected(no_capture());
    auto monitors = list_monitors(source);
    if (!monitors) return std::unexpected(failed(kVirtual, monitors.error()));
    // Each start value loses to the first monitor's edge. The wide type keeps x + width from
    // overflowing an int.
    long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    for (const auto& m : *monitors) {
        left = std::min<long long>(left, m.bounds.x);
        top = std::min<long long>(top, m.bounds.y);
        right = std::max<long long>(right, static_cast<long long>(m.bounds.x) + m.bounds.width);
        bottom = std::max<long long>(bottom, static_cast<long long>(m.bounds.y) + m.bounds.height);
    }
    return platform::ScreenRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                static_cast<int>(bottom - top)};
}

// The rectangle is in desktop coordinates and goes on as given; a refusal of its place or size
// comes from capture_into.
std::expected<platform::ScreenImage, core::AppError> area_image(const ScreenSource& source, std::int32_t x, std::int32_t y,
                                                                std::int32_t width, std::int32_t height) {
    if (source.capture == nullptr) return std::unexpected(no_capture());
    return capture(source, {x, y, width, height}, kArea);
}

std::expected<platform::ScreenImage, core::AppError> primary_image(const ScreenSource& source) {
    auto monitor = primary_monitor(source);
    if (!monitor) return std::unexpected(std::move(monitor.error()));
    // The bounds carry the monitor's place on the desktop, so a primary monitor at (1920, 0) is
    // read from there and not from the desktop's corner.
    return capture(source, monitor->bounds, kPrimary);
}

// Here part is measured from the primary monitor's corner. With the monitor at (1920, 0), a part
// at (100, 50) is read at (2020, 50) with its size unchanged. The caller passes in the monitor, so
// the list is not asked for again, and owns the image, so one can serve several captures.
std::expected<void, core::AppError> primary_part_into(const ScreenSource& source, const platform::Monitor& primary,
                                                      const platform::ScreenRect& part, platform::ScreenImage& into) {
    if (source.capture == nullptr) return std::unexpected(no_capture());
    const platform::ScreenRect area{primary.bounds.x + part.x, primary.bounds.y + part.y, part.width, part.height};
    if (auto done = source.capture->capture_into(area, into); !done) return std::unexpected(failed(kPrimary, done.error()));
    return {};
}

std::expected<platform::ScreenImage, core::AppError> virtual_image(const ScreenSource& source) {
    // This lookup also checks for a missing capture, so it has to come before the call that uses
    // the pointer.
    auto bounds = virtual_bounds(source);
    if (!bounds) return std::unexpected(std::move(bounds.error()));
    return capture(source, *bounds, kVirtual);
}

std::expected<std::filesystem::path, core::AppError> area_capture(const ScreenSource& source, std::int32_t x, std::int32_t y,
                                                                  std::int32_t width, std::int32_t height) {
    // An error from area_image reaches the caller unchanged; kArea labels only what fails while
    // encoding or writing.
    return to_file(area_image(source, x, y, width, height), kAreaPrefix, kArea);
}

std::expected<std::filesystem::path, core::AppError> primary_screen(const ScreenSource& source) {
    return to_file(primary_image(source), kPrimaryPrefix, kPrimary);
}

std::expected<std::filesystem::path, core::AppError> virtual_desktop(const ScreenSource& source) {
    return to_file(virtual_image(source), kVirtualPrefix, kVirtual);
}

// The time is an argument, so the name depends on nothing but the inputs: prefix "a" and
// 1700000000000 give a_OCR_1700000000000.png in the folder.
std::filesystem::path screenshot_path_in(const std::filesystem::path& folder, std::string_view prefix,
                                         std::uint64_t unix_ms) {
    return folder / fmt::format("{}_OCR_{}.png", prefix, unix_ms);
}

// Only picks the path; the picture is written there later by write_screenshot.
std::expected<std::filesystem::path, core::AppError> generate_screenshot_path(std::string_view prefix) {
    auto folder = core::files::user_temp_dir();
    if (!folder) return std::unexpected(core::AppError::input_init("No private folder for screenshots: " + folder.error()));
    return screenshot_path_in(*folder, prefix, unix_ms_now());
}

std::expected<void, core::AppError> validate_screenshot_created(const std::filesystem::path& path) {
    std::error_code error;
    // The overload with an error code reports a missing file through error and does not throw, so
    // a missing file and an empty one end in the same message.
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0)
        return std::unexpected(core::AppError::input_init("Screenshot not created or empty: " + path.string()));
    return {};
}

std::expected<void, core::AppError> write_screenshot(const platform::ScreenImage& image, const std::filesystem::path& path,
                                                     std::string_view description) {
    // The whole PNG is built in memory first, so an image that cannot be encoded leaves nothing on
    // disk.
    auto png = encode_png(image);
    if (!png) return std::unexpected(failed(description, png.error()));
    if (auto written = core::files::write_private_file_atomic(path, *png); !written)
        return std::unexpected(failed(description, written.error()));
    return {};
}

}  // namespace velto::vision::screenshots
