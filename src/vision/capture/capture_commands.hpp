#pragma once
// The two plain screenshot services: the command capture_screen_area, which answers the
// primary screen, or a rectangle cut out of it, as a PNG data URL; and the screen-capture
// action, which takes one or more screenshots and leaves the last one on the clipboard as
// an image. Both keep the pixels in memory from the capture to the PNG.

#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "vision/capture/area_capture.hpp"
#include "vision/screenshots/screenshots.hpp"

namespace velto::platform {
class Clipboard;
}
namespace velto::dispatch {
class CommandSet;
}

namespace velto::vision::capture {

struct ScreenCaptureResult {
    std::int32_t x = 0;       // the request's x, 0 when absent
    std::int32_t y = 0;       // the request's y, 0 when absent
    std::int32_t width = 0;   // the request's width, else the primary screen's
    std::int32_t height = 0;  // the request's height, else the primary screen's
    std::string data_url;
    std::uint64_t timestamp = 0;

    nlohmann::ordered_json to_json() const;  // the keys in this order
};

// Captures the primary screen, crops it when should_crop_image holds, and answers the
// PNG. A failed screenshot answers its own error; a crop that comes out empty "Failed to
// encode cropped image: …". The four numbers echo the request, crop or not.
std::expected<ScreenCaptureResult, core::AppError> capture_screen_area(const ScreenCaptureParameters& parameters,
                                                                       const screenshots::ScreenSource& source);

struct CaptureArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const CaptureArea&) const = default;
};

struct ScreenCaptureActionParameters {
    std::string capture_type = "full";  // "full" or "area"; anything else is refused
    std::optional<CaptureArea> area;    // required for "area"
    std::uint32_t count = 1;            // screenshots to take
    bool operator==(const ScreenCaptureActionParameters&) const = default;
};

struct CaptureDevices {
    screenshots::ScreenSource screen;
    platform::Clipboard* clipboard = nullptr;
    // The pause between two screenshots.
    std::function<void(std::uint32_t ms)> sleep;
};

// Takes `count` screenshots 100 ms apart, each replacing the last on the clipboard (as a
// PNG). The first failure ends the action; `count` 0 succeeds at once. Success: "Screen
// capture executed successfully on Linux", action ScreenCapture.
std::expected<core::CommandResponse, core::AppError> execute_screen_capture(const ScreenCaptureActionParameters& parameters,
                                                                            const CaptureDevices& devices);

// capture_screen_area, in the mouse family's rows, logging a failure before answering it.
void register_capture_commands(dispatch::CommandSet& commands);

}  // namespace velto::vision::capture
