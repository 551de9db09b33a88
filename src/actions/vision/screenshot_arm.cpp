/*
 * Turns a screenshot action's JSON parameters into a capture record and runs the capture with the
 * devices of the current run. Control goes from screenshot_arm, which gathers screen, clipboard
 * and sleep, to execute_screen_capture_action_with_os, which reads the record, checks the system
 * and captures. The readers as_integer, as_count and as_text return an empty optional for a value
 * they can't use. Flat keys treat that as a reason to try the next key, while a nested area treats
 * it as an error.
 */
#include "actions/vision/screenshot_arm.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "core/logging.hpp"
#include "engine/action.hpp"
#include "engine/context.hpp"
#include "platform/platform.hpp"

namespace velto::actions::vision {

namespace capture = velto::vision::capture;

namespace {

// A JSON integer within the signed 64-bit range, cut to its low 32 bits. Floating-point
// numbers (5.0 too), text and larger unsigned numbers do not qualify.
std::optional<std::int32_t> as_integer(const nlohmann::json& v) {
    // is_number_integer is also true for unsigned numbers, so the unsigned case has to come first;
    // otherwise values above the signed range would slip past the limit below.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        // Going through uint32_t keeps just the low 32 bits: 4294967297 (2^32 + 1) becomes 1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
    }
    if (v.is_number_integer()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.get<std::int64_t>()));
    return std::nullopt;
}

// A non-negative JSON integer, cut to its low 32 bits.
std::optional<std::uint32_t> as_count(const nlohmann::json& v) {
    // There is no upper limit here, unlike in as_integer: any unsigned value is cut, so 4294967298
    // becomes 2.
    if (v.is_number_unsigned()) return static_cast<std::uint32_t>(v.get<std::uint64_t>());
    // Non-negative numbers put into the JSON from a C++ int are stored as signed, while parsed
    // ones are unsigned; both kinds must count.
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint32_t>(v.get<std::int64_t>());
    return std::nullopt;
}

// The first of the keys whose value reads as T.
template <class T>
std::optional<T> first_usable(const nlohmann::json& map, std::string_view a, std::string_view b,
                              std::optional<T> (*read)(const nlohmann::json&)) {
    for (auto key : {a, b}) {
        auto it = map.find(key);
        if (it == map.end()) continue;
        // A key that is present but unreadable does not end the search: with "capture_area_x" 1.5
        // and "x" 10 the result is 10.
        if (auto value = read(*it)) return value;
    }
    return std::nullopt;
}

std::optional<std::string> as_text(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

// One value of a nested area: missing and malformed each have their text.
template <class T>
std::expected<T, core::AppError> nested(const nlohmann::json& area, const char* key,
                                        std::optional<T> (*read)(const nlohmann::json&), std::string_view missing,
                                        std::string_view invalid) {
    auto it = area.find(key);
    if (it == area.end()) return std::unexpected(core::AppError::input_init(std::string(missing)));
    auto value = read(*it);
    if (!value) return std::unexpected(core::AppError::input_init(std::string(invalid)));
    return *value;
}

// Has three outcomes: an area, an empty optional when the "area" object can't be reached, and an
// error once that object exists but one of its four values is missing or malformed.
std::expected<std::optional<capture::CaptureArea>, core::AppError> nested_area(const nlohmann::json& map) {
    const nlohmann::json* holder = nullptr;
    // Presence alone decides here, whatever the value: an unusable "captureArea" still hides a
    // good "capture_area".
    for (auto key : {"captureArea", "capture_area"}) {
        if (auto it = map.find(key); it != map.end()) {
            holder = &*it;
            break;
        }
    }
    if (holder == nullptr || !holder->is_object()) return std::nullopt;
    auto inner = holder->find("area");
    if (inner == holder->end() || !inner->is_object()) return std::nullopt;
    const nlohmann::json& area = *inner;
    // The values are read in the order x, y, width, height and the first failure returns, so the
    // error names just the earliest bad one.
    auto x = nested<std::int32_t>(area, "x", as_integer, "Missing 'x' coordinate in capture area",
                                  "Invalid 'x' coordinate format");
    if (!x) return std::unexpected(x.error());
    auto y = nested<std::int32_t>(area, "y", as_integer, "Missing 'y' coordinate in capture area",
                                  "Invalid 'y' coordinate format");
    if (!y) return std::unexpected(y.error());
    auto w = nested<std::uint32_t>(area, "width", as_count, "Missing 'width' in capture area", "Invalid 'width' format");
    if (!w) return std::unexpected(w.error());
    auto h = nested<std::uint32_t>(area, "height", as_count, "Missing 'height' in capture area", "Invalid 'height' format");
    if (!h) return std::unexpected(h.error());
    return capture::CaptureArea{*x, *y, static_cast<std::int32_t>(*w), static_cast<std::int32_t>(*h)};
}

}  // namespace

std::expected<capture::ScreenCaptureActionParameters, core::AppError> screen_capture_parameters_from(
    const nlohmann::json& parameters, std::optional<std::uint32_t> repeat_count) {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    // Parameters that are not an object read as an empty one, which yields a "full" capture.
    const nlohmann::json& map = parameters.is_object() ? parameters : kEmpty;
    capture::ScreenCaptureActionParameters record;
    record.capture_type = first_usable<std::string>(map, "capture_type", "captureType", as_text).value_or("full");
    record.count = repeat_count.value_or(1);
    // Returning here means that a malformed nested area can't fail a full capture.
    if (record.capture_type == "full") return record;

    const auto x = first_usable<std::int32_t>(map, "capture_area_x", "x", as_integer);
    const auto y = first_usable<std::int32_t>(map, "capture_area_y", "y", as_integer);
    const auto w = first_usable<std::uint32_t>(map, "capture_area_width", "width", as_count);
    const auto h = first_usable<std::uint32_t>(map, "capture_area_height", "height", as_count);
    // Tests that the four values are present, not that they are non-zero, so x = 0 counts. With
    // one of them missing, the other three are dropped and the nested area is tried.
    if (x && y && w && h) {
        // A width beyond the signed range is no area at all: the capture refuses it.
        record.area = capture::CaptureArea{*x, *y, static_cast<std::int32_t>(*w), static_cast<std::int32_t>(*h)};
        return record;
    }
    auto area = nested_area(map);
    // Only an error stops here; an empty optional passes on as a record without an area.
    if (!area) return std::unexpected(area.error());
    record.area = *area;
    return record;
}

engine::ActionResult execute_screen_capture_action_with_os(const engine::MacroAction& action,
                                                           core::os_detection::OperatingSystem os,
                                                           const capture::CaptureDevices& devices) {
    using core::os_detection::OperatingSystem;
    core::Logger::log(core::LogCategory::System,
                      fmt::format("Converting screen capture parameters: {}", action.parameters.dump()));
    auto record = screen_capture_parameters_from(action.parameters, action.repeat_count);
    if (!record) return std::unexpected(record.error());
    // Checked after the parameters, so a malformed area is reported first even on a system that is
    // refused.
    if (os != OperatingSystem::Windows && os != OperatingSystem::Linux)
        return std::unexpected(
            core::AppError(core::SystemError{core::system_error::OsNotSupported{std::string(to_string(os))}}));
    return capture::execute_screen_capture(*record, devices);
}

engine::ActionResult screenshot_arm(const engine::MacroAction& action, engine::RunContext& context) {
    capture::CaptureDevices devices;
    devices.screen = velto::vision::screenshots::screen_source(context.platform);
    // A borrowed pointer: the platform keeps ownership and must outlive the capture.
    if (context.platform != nullptr) devices.clipboard = context.platform->clipboard.get();
    // Waits go through the run's clock, so the run's pacing governs them. The context is held by
    // reference, which fits because devices is local to this call.
    devices.sleep = [&context](std::uint32_t ms) { context.clock().pause(ms); };
    return execute_screen_capture_action_with_os(action, core::os_detection::kBuildOs, devices);
}

}  // namespace velto::actions::vision
