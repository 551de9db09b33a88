#pragma once
// One key: pressed, released, or tapped with an optional hold.
//
// A "down" leaves its key pressed until an "up" of it or the end of the run
// (Keyboard::release_held). Whatever else fails lets go of what the operation pressed
// before it answers.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "input/keyboard/timing.hpp"
#include "platform/input.hpp"

namespace velto::input::keyboard {

struct KeyboardKeyParameters {
    std::string key;         // key identifier (key_ids.hpp)
    std::string press_type;  // "down", "up"; anything else: press, hold, release
    std::string delay_type;  // "fixed" or "random" selects the hold; else none
    std::optional<std::uint32_t> fixed_delay;
    std::optional<std::uint32_t> min_delay;
    std::optional<std::uint32_t> max_delay;
    std::uint32_t repeat_count = 1;  // shown in the message only

    bool operator==(const KeyboardKeyParameters&) const = default;
};

// The hold of a complete press (random when both bounds are set, else fixed when set), or
// none.
std::optional<std::uint32_t> key_hold(const KeyboardKeyParameters& parameters, Timing& timing);

// "Linux key press '{key}' (x{repeat_count}) successful" (KeyboardKey, metadata Keyboard
// {[key], "key"}). Errors: System InputInit when there is no keyboard; Input Keyboard {key,
// "Unsupported key identifier"} before any key event; Input Keyboard {key, the keyboard's
// own text} when a press or a release fails.
std::expected<core::CommandResponse, core::AppError> execute_key_press(const KeyboardKeyParameters& parameters,
                                                                       platform::Keyboard* keyboard, Timing& timing);

// The error of an operation that has no keyboard to press on.
core::AppError no_keyboard_error();

}  // namespace velto::input::keyboard
