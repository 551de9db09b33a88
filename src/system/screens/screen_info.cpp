/*
 * Reads the monitors from the platform and offers them in three forms: a full configuration with
 * the rectangle around all displays, the size of the primary one, and a monitor source for screen
 * capture. The capture source is built on the configuration, so both agree on order and positions
 * and fail alike. Configuration reads run one at a time.
 */
#include "system/screens/screen_info.hpp"

#include <algorithm>
#include <limits>
#include <mutex>

#include "core/logging.hpp"

namespace velto::system::screens {

namespace {

std::mutex& reading_mutex() {
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static auto* m = new std::mutex();
    return *m;
}

}  // namespace

BoundsInfo bounds_of(const std::vector<DisplayInfo>& displays) {
    // Without this the starting values below, the limits of the type, would end up in the result.
    if (displays.empty()) return {};
    // 64 bits are needed because a signed 32-bit position plus an unsigned 32-bit width can exceed
    // either type.
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
    std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;
    for (const DisplayInfo& d : displays) {
        left = std::min<std::int64_t>(left, d.x);
        top = std::min<std::int64_t>(top, d.y);
        right = std::max<std::int64_t>(right, std::int64_t{d.x} + d.width);
        bottom = std::max<std::int64_t>(bottom, std::int64_t{d.y} + d.height);
    }
    // With 1920 by 1080 at 0,0 and 1280 by 1024 at -1280,0, the left edge is -1280 and the right
    // 1920, so the result is 3200 by 1080 at -1280,0.
    return BoundsInfo{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                      static_cast<std::uint32_t>(right - left), static_cast<std::uint32_t>(bottom - top)};
}

nlohmann::ordered_json to_json(const ScreenConfiguration& config) {
    nlohmann::ordered_json displays = nlohmann::ordered_json::array();
    for (const DisplayInfo& d : config.displays) {
        nlohmann::ordered_json j;
        j["id"] = d.id;
        j["x"] = d.x;
        j["y"] = d.y;
        j["width"] = d.width;
        j["height"] = d.height;
        j["is_primary"] = d.is_primary;
        j["scale_factor"] = d.scale_factor;
        displays.push_back(std::move(j));
    }
    nlohmann::ordered_json bounds;
    bounds["x"] = config.total_bounds.x;
    bounds["y"] = config.total_bounds.y;
    bounds["width"] = config.total_bounds.width;
    bounds["height"] = config.total_bounds.height;
    nlohmann::ordered_json out;
    out["displays"] = std::move(displays);
    out["total_bounds"] = std::move(bounds);
    return out;
}

std::expected<ScreenConfiguration, std::string> get_windows_screen_config(platform::Screens* screens) {
    if (screens == nullptr) return std::unexpected("Failed to enumerate display monitors");
    std::lock_guard lock(reading_mutex());
    auto monitors = screens->monitors();
    if (!monitors) {
        // The cause goes only to the log; the caller gets a fixed text.
        core::Logger::log(core::LogCategory::Error, "The monitors cannot be read: " + monitors.error());
        return std::unexpected("Failed to enumerate display monitors");
    }
    ScreenConfiguration config;
    for (const platform::ScreenMonitor& m : *monitors) {
        // The id is the position in the platform's order, counted from 0, so it can change when
        // monitors come or go. The scale is reported as 1.0 for each of them.
        config.displays.push_back(
            DisplayInfo{static_cast<std::uint32_t>(config.displays.size()), m.x, m.y, m.width, m.height, m.primary, 1.0});
    }
    if (config.displays.empty()) return std::unexpected("No displays detected");
    config.total_bounds = bounds_of(config.displays);
    return config;
}

std::expected<std::pair<std::int32_t, std::int32_t>, core::AppError> get_screen_resolution(platform::Screens* screens) {
    if (screens == nullptr)
        return std::unexpected(core::AppError::input_init("Failed to read the screen resolution: no display"));
    auto monitors = screens->monitors();
    if (!monitors)
        return std::unexpected(core::AppError::input_init("Failed to read the screen resolution: " + monitors.error()));
    auto primary =
        std::find_if(monitors->begin(), monitors->end(), [](const platform::ScreenMonitor& m) { return m.primary; });
    // Also reached with an empty list, which the configuration above treats as an error.
    if (primary == monitors->end()) return std::pair<std::int32_t, std::int32_t>{1920, 1080};
    return std::pair<std::int32_t, std::int32_t>{static_cast<std::int32_t>(primary->width),
                                                 static_cast<std::int32_t>(primary->height)};
}

platform::MonitorList capture_monitors(platform::Screens* screens, platform::ScreenCapture& capture) {
    if (screens == nullptr) return platform::desktop_as_one_monitor(capture);
    // The monitors are read anew on each call, so a changed layout is noticed. Only the pointer is
    // captured: the screens object must outlive the returned function.
    return [screens]() -> std::expected<std::vector<platform::Monitor>, std::string> {
        auto config = get_windows_screen_config(screens);
        if (!config) return std::unexpected(config.error());
        std::vector<platform::Monitor> monitors;
        for (const DisplayInfo& d : config->displays) {
            monitors.push_back({{d.x, d.y, static_cast<int>(d.width), static_cast<int>(d.height)}, d.is_primary});
        }
        return monitors;
    };
}

}  // namespace velto::system::screens
