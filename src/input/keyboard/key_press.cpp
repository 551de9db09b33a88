/*
 * Carries out one key action: checks for a keyboard, resolves the identifier, sends the events the
 * press type asks for, then logs and builds the response. Both checks come before the first event,
 * so a refused request leaves the keyboard untouched. A keyboard error is wrapped with the
 * identifier as the caller wrote it, not with the keysym's name.
 */
#include "input/keyboard/key_press.hpp"

#include <fmt/format.h>

#include "core/logging.hpp"
#include "core/os.hpp"
#include "input/keyboard/key_ids.hpp"

namespace velto::input::keyboard {

using core::os_detection::kBuildOs;
using core::os_detection::to_string;

namespace {

core::AppError keyboard_error(const std::string& key, std::string reason) {
    return core::InputError{core::input_error::Keyboard{key, std::move(reason)}};
}

}  // namespace

core::AppError no_keyboard_error() {
    return core::AppError::input_init(
        fmt::format("Failed to initialize the input library for {}: no keyboard is available", to_string(kBuildOs)));
}

// Each branch tests the type too, so a random hold that lacks a bound gives none even when
// fixed_delay is set. The bounds go to the timing unsorted.
std::optional<std::uint32_t> key_hold(const KeyboardKeyParameters& p, Timing& timing) {
    if (p.delay_type == "random" && p.min_delay && p.max_delay) return timing.uniform(*p.min_delay, *p.max_delay);
    if (p.delay_type == "fixed" && p.fixed_delay) return *p.fixed_delay;
    return std::nullopt;
}

std::expected<core::CommandResponse, core::AppError> execute_key_press(const KeyboardKeyParameters& p,
                                                                       platform::Keyboard* keyboard, Timing& timing) {
    if (keyboard == nullptr) return std::unexpected(no_keyboard_error());
    auto key = map_key_identifier(p.key);
    if (!key) return std::unexpected(keyboard_error(p.key, "Unsupported key identifier"));

    if (p.press_type == "up") {
        if (auto r = keyboard->release(*key); !r) return std::unexpected(keyboard_error(p.key, r.error()));
    } else if (p.press_type == "down") {
        if (auto r = keyboard->press(*key); !r) return std::unexpected(keyboard_error(p.key, r.error()));
    } else {
        if (auto r = keyboard->press(*key); !r) return std::unexpected(keyboard_error(p.key, r.error()));
        // A hold of zero is treated like none: the release follows without a sleep call.
        if (auto hold = key_hold(p, timing); hold && *hold > 0) timing.sleep_ms(*hold);
        if (auto r = keyboard->release(*key); !r) {
            // One more try, so that a passing fault does not leave the key down.
            (void)keyboard->release(*key);
            // The first error is returned even when the second release succeeds, so a success
            // always means that both events went through at the first try.
            return std::unexpected(keyboard_error(p.key, r.error()));
        }
    }

    const std::string os(to_string(kBuildOs));
    core::KeyboardAction({p.key}, "Single Key").log_success(os);
    return core::CommandResponse::make_success(core::ActionType::KeyboardKey,
                                               fmt::format("{} key press '{}' (x{}) successful", os, p.key, p.repeat_count),
                                               core::action_metadata::Keyboard{{p.key}, "key"});
}

}  // namespace velto::input::keyboard
