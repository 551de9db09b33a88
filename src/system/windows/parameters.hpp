#pragma once
// One window action as the page and the macro actions ask for it, and what a successful one
// answers. The navigation gestures answer with the same record.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/json_read.hpp"

namespace velto::system::windows {

struct SystemActionParameters {
    std::string category;                        // "size", "layers" or "positioning"
    std::string action_type;                     // the action within the category
    std::optional<std::string> movement_type;    // "relative": x, y are added to the frame's corner
    std::optional<std::string> anchor_position;  // "topLeft", "top", … "bottomRight"
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
    std::optional<std::string> hwnd;  // "0x…": the X window id
    // Carried for the trace only: the window is the one hwnd names.
    std::optional<std::uint32_t> pid;
    std::optional<std::string> process_name;
    std::optional<std::string> window_title;
    bool enable_random_offset = false;
    std::int32_t random_offset_min_x = 0;
    std::int32_t random_offset_max_x = 0;
    std::int32_t random_offset_min_y = 0;
    std::int32_t random_offset_max_y = 0;

    bool operator==(const SystemActionParameters&) const = default;
};

// An object of the snake_case keys or an array of the 15 values in field order; the error
// is the JSON reader's.
std::expected<SystemActionParameters, std::string> read_system_action_parameters(const nlohmann::json& value);

// "SystemActionParameters { category: \"size\", …, x: Some(5), hwnd: None, … }" for the trace.
std::string debug_text(const SystemActionParameters& p);

struct SystemActionResult {
    bool success = true;
    std::string message;
    std::string action_performed;

    bool operator==(const SystemActionResult&) const = default;
};

// {"success", "message", "action_performed"}, in this order.
nlohmann::ordered_json to_json(const SystemActionResult& result);

// A success or the failure text.
using WindowOutcome = std::expected<SystemActionResult, std::string>;

// Debug renderings of optional fields, shared with the navigation record.
std::string debug_optional(const std::optional<std::string>& v);
std::string debug_quoted(const std::string& v);

}  // namespace velto::system::windows

namespace velto::core::json_read {
template <>
struct Reader<system::windows::SystemActionParameters> {
    static Read<system::windows::SystemActionParameters> read(const nlohmann::json& v) {
        return system::windows::read_system_action_parameters(v);
    }
};
}  // namespace velto::core::json_read
