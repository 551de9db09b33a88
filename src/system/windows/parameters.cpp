/*
 * Turns the JSON request for a window action into a typed record, renders that record as one line
 * of trace text, and encodes the outcome as JSON. Reading runs through a single cursor whose error
 * is checked once at the end, while the text rendering is assembled from small helpers for strings
 * and optional values.
 */
#include "system/windows/parameters.hpp"

#include <fmt/format.h>

namespace velto::system::windows {

using core::json_read::FieldCursor;

std::expected<SystemActionParameters, std::string> read_system_action_parameters(const nlohmann::json& value) {
    SystemActionParameters p;
    // The 15 is the number of fields read below. For the array form the order of the calls is the
    // index, so `category` is element 0 and `hwnd` element 6; a new field changes the count and
    // the position of what follows.
    FieldCursor c(value, "SystemActionParameters", 15);
    c.required("category", p.category);
    c.required("action_type", p.action_type);
    c.optional("movement_type", p.movement_type);
    c.optional("anchor_position", p.anchor_position);
    c.optional("x", p.x);
    c.optional("y", p.y);
    c.optional("hwnd", p.hwnd);
    c.optional("pid", p.pid);
    c.optional("process_name", p.process_name);
    c.optional("window_title", p.window_title);
    // The defaults in the struct do not make these five optional: a record without the flag fails
    // with "missing field `enable_random_offset`".
    c.required("enable_random_offset", p.enable_random_offset);
    c.required("random_offset_min_x", p.random_offset_min_x);
    c.required("random_offset_max_x", p.random_offset_max_x);
    c.required("random_offset_min_y", p.random_offset_min_y);
    c.required("random_offset_max_y", p.random_offset_max_y);
    c.finish();
    // After a failure `p` may be only partly filled, so it is dropped and the cursor's error goes
    // out instead.
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

// Dumping through JSON also escapes what is inside, so a title holding a quote still reads as one
// string.
std::string debug_quoted(const std::string& v) { return nlohmann::json(v).dump(); }

std::string debug_optional(const std::optional<std::string>& v) {
    return v ? "Some(" + debug_quoted(*v) + ")" : std::string("None");
}

namespace {
template <class I>
std::string debug_number(const std::optional<I>& v) {
    return v ? fmt::format("Some({})", *v) : std::string("None");
}
}  // namespace

std::string debug_text(const SystemActionParameters& p) {
    // Doubled braces print as single ones. Placeholders and arguments pair up by position, so a
    // new field must go into both at the same place.
    return fmt::format(
        "SystemActionParameters {{ category: {}, action_type: {}, movement_type: {}, anchor_position: {}, x: {}, y: {}, "
        "hwnd: {}, pid: {}, process_name: {}, window_title: {}, enable_random_offset: {}, random_offset_min_x: {}, "
        "random_offset_max_x: {}, random_offset_min_y: {}, random_offset_max_y: {} }}",
        debug_quoted(p.category), debug_quoted(p.action_type), debug_optional(p.movement_type),
        debug_optional(p.anchor_position), debug_number(p.x), debug_number(p.y), debug_optional(p.hwnd), debug_number(p.pid),
        debug_optional(p.process_name), debug_optional(p.window_title), p.enable_random_offset, p.random_offset_min_x,
        p.random_offset_max_x, p.random_offset_min_y, p.random_offset_max_y);
}

nlohmann::ordered_json to_json(const SystemActionResult& result) {
    // The ordered type keeps insertion order, so these assignments fix the key order of the reply.
    nlohmann::ordered_json j;
    j["success"] = result.success;
    j["message"] = result.message;
    j["action_performed"] = result.action_performed;
    return j;
}

}  // namespace velto::system::windows
