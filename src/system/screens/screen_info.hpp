#pragma once
// The monitors as the page and screen vision see them: each one's rectangle on the whole
// desktop, which is primary, the box around all of them, and the primary one's size.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "platform/screen_capture.hpp"
#include "platform/screens.hpp"

namespace velto::system::screens {

struct DisplayInfo {
    std::uint32_t id = 0;  // position in the list, from 0
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool is_primary = false;
    double scale_factor = 1.0;
    bool operator==(const DisplayInfo&) const = default;
};

struct BoundsInfo {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const BoundsInfo&) const = default;
};

struct ScreenConfiguration {
    std::vector<DisplayInfo> displays;
    BoundsInfo total_bounds;
};

// {"displays": [{"id", "x", "y", "width", "height", "is_primary", "scale_factor"}…],
//  "total_bounds": {"x", "y", "width", "height"}}, in that order.
nlohmann::ordered_json to_json(const ScreenConfiguration& config);

// The monitors with at least one display; fails with "Failed to enumerate display monitors"
// or "No displays detected".
std::expected<ScreenConfiguration, std::string> get_windows_screen_config(platform::Screens* screens);

// The monitors of the screen configuration as screen vision captures them. Without a
// monitor list (`screens` null) the whole desktop of `capture` is one primary monitor.
platform::MonitorList capture_monitors(platform::Screens* screens, platform::ScreenCapture& capture);

// The primary monitor's width and height. 1920 × 1080 when the monitors name no primary
// one; an AppError (System InputInit) when they cannot be read at all.
std::expected<std::pair<std::int32_t, std::int32_t>, core::AppError> get_screen_resolution(platform::Screens* screens);

// The smallest rectangle holding every display (all zero for none).
BoundsInfo bounds_of(const std::vector<DisplayInfo>& displays);

}  // namespace velto::system::screens
