#pragma once
// Key combinations such as Control with C: the modifiers are held while the main keys are
// tapped one after the other.
//
// Modifiers are the identifiers "Alt", "Meta", "Shift", "Control" and "CapsLock" exactly;
// every other identifier, a prefixed form of those names too, is a main key. A "down"
// leaves the combination pressed until an "up" or the end of the run; a failing key event
// ends the operation after letting go, in the order pressed, of what it pressed.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "input/keyboard/timing.hpp"
#include "platform/input.hpp"

namespace velto::input::keyboard {

struct KeyboardCombinationParameters {
    std::vector<std::string> keys;  // key identifiers, in order
    std::string press_type;         // "down", "up"; anything else: press, tap, release
    std::string delay_type;         // "fixed" or "random" selects the modifier hold
    std::optional<std::uint32_t> fixed_delay;
    std::optional<std::uint32_t> min_delay;
    std::optional<std::uint32_t> max_delay;
    std::uint32_t repeat_count = 1;

    bool operator==(const KeyboardCombinationParameters&) const = default;
};

inline constexpr std::uint32_t kDefaultModifierHoldMs = 10;
inline constexpr std::uint32_t kTapMs = 20;
inline constexpr std::uint32_t kRepetitionGapMs = 100;

// The configured modifier hold (a new random draw each call), none when none is configured.
std::optional<std::uint32_t> get_delay_duration(const KeyboardCombinationParameters& parameters, Timing& timing);

// "Linux key combination '{keys joined by " + "}' (x{repeat_count}) successful"
// (KeyboardCombination, metadata Keyboard {keys, "combination"}). Errors: System InputInit
// when there is no keyboard; Input Keyboard {identifier, "Unsupported key identifier"}
// before any key event; Input Keyboard {keysym name, the keyboard's own text} when a key
// event fails.
std::expected<core::CommandResponse, core::AppError> execute_key_combination_press(
    const KeyboardCombinationParameters& parameters, platform::Keyboard* keyboard, Timing& timing);

}  // namespace velto::input::keyboard
