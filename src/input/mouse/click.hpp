#pragma once
// Clicks: one record of options (modifiers held around it, absolute or relative target,
// random offset, button, phase, single or double, hold, repetitions), and the plain clicks
// of one button at a point.
//
// A failing operation lets go of every modifier and button it pressed and had not released
// before it answers; a "down" that succeeds leaves its button pressed until an "up" or the
// end of the run (Pointer::release_held).

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "core/json_read.hpp"
#include "input/mouse/hands.hpp"
#include "platform/input.hpp"

namespace velto::input::mouse {

struct MouseClickParameters {
    std::string button;         // "left", "right", "middle", "previous", "next"; else left
    std::string click_phase;    // "down", "up", "complete"; else one immediate click
    std::string click_type;     // "double": the complete phase clicks twice
    std::string position_mode;  // "relative": x, y are added to the pointer's position
    std::string delay_type;     // "fixed" or "random" hold between press and release
    std::optional<std::uint32_t> fixed_delay;
    std::optional<std::uint32_t> min_delay;
    std::optional<std::uint32_t> max_delay;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool enable_random_offset = false;
    std::int32_t random_offset_min_x = 0;
    std::int32_t random_offset_max_x = 0;
    std::int32_t random_offset_min_y = 0;
    std::int32_t random_offset_max_y = 0;
    std::vector<std::string> modifiers;  // "ctrl", "shift", "alt"; others ignored
    std::uint32_t repeat_count = 1;

    bool operator==(const MouseClickParameters&) const = default;
};

// The record as the page sends it: an object of its snake_case keys or an array of its 17
// values in field order; the error is the JSON reader's.
std::expected<MouseClickParameters, std::string> read_mouse_click_parameters(const nlohmann::json& value);

// The button a text names (anything unknown is the left one) and how the response names it.
platform::MouseButton button_of(const std::string& text);
core::ButtonType button_type_of(const std::string& text);

// The modifier keys (X keysyms) of the texts, in list order, unknown texts dropped.
std::vector<platform::KeySym> parse_modifiers(const std::vector<std::string>& modifiers);

// The hold between press and release, none when the record asks for none.
std::optional<std::uint32_t> get_delay_duration(const MouseClickParameters& parameters, Timing& timing);

std::expected<core::CommandResponse, core::AppError> execute_mouse_click(MouseClickParameters parameters,
                                                                         const Hands& hands);

// Moves to (x, y) and clicks the button there once, with no hold.
std::expected<core::CommandResponse, core::AppError> left_click(std::int32_t x, std::int32_t y, const Hands& hands);
std::expected<core::CommandResponse, core::AppError> right_click(std::int32_t x, std::int32_t y, const Hands& hands);
std::expected<core::CommandResponse, core::AppError> middle_click(std::int32_t x, std::int32_t y, const Hands& hands);
inline std::expected<core::CommandResponse, core::AppError> click_at_position(std::int32_t x, std::int32_t y,
                                                                              const Hands& hands) {
    return left_click(x, y, hands);
}

// System InputInit "Failed to initialize the input library for Linux: {reason}": the
// answer of every operation when there is no pointer to drive.
core::AppError input_unavailable();

}  // namespace velto::input::mouse

namespace velto::core::json_read {
template <>
struct Reader<input::mouse::MouseClickParameters> {
    static Read<input::mouse::MouseClickParameters> read(const nlohmann::json& v) {
        return input::mouse::read_mouse_click_parameters(v);
    }
};
}  // namespace velto::core::json_read
