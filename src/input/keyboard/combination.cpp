/*
 * Turns a list of key identifiers into presses and releases on the platform keyboard, repeated as
 * often as asked. The entry function first maps every identifier and splits the keys into
 * modifiers and main keys, so an unknown one fails before anything is pressed. Each repetition
 * then either releases, presses and holds, or taps the keys, depending on the press type. What a
 * repetition has pressed is tracked, so that a failure partway lets go of those keys before the
 * error is returned.
 */
#include "input/keyboard/combination.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <ranges>
#include <string_view>

#include "core/logging.hpp"
#include "core/os.hpp"
#include "input/keyboard/key_ids.hpp"
#include "input/keyboard/key_press.hpp"

namespace velto::input::keyboard {

using core::os_detection::kBuildOs;
using core::os_detection::to_string;

namespace {

using platform::KeySym;

// Matches the identifier's exact spelling, not the mapped key. Any other identifier is treated as
// a main key, which is pressed after the modifiers and the hold.
bool is_modifier(std::string_view identifier) {
    static constexpr std::array<std::string_view, 5> kModifiers{"Alt", "Meta", "Shift", "Control", "CapsLock"};
    return std::ranges::find(kModifiers, identifier) != kModifiers.end();
}

// At this point only the mapped key is known, so the error names it through key_name.
core::AppError key_event_error(KeySym key, std::string reason) {
    return core::InputError{core::input_error::Keyboard{key_name(key), std::move(reason)}};
}

// The keys one repetition pressed and has not released, let go of in the order pressed
// when it fails.
class Pressed {
public:
    explicit Pressed(platform::Keyboard& keyboard) : keyboard_(keyboard) {}

    std::expected<void, core::AppError> press(KeySym key) {
        // A key is recorded only after its press succeeded. When a press fails, the keys already
        // down are released, but the failed one is not.
        if (auto r = keyboard_.press(key); !r) return std::unexpected(fail(key, r.error()));
        down_.push_back(key);
        return {};
    }
    std::expected<void, core::AppError> release(KeySym key) {
        auto r = keyboard_.release(key);
        // The key leaves the list before the result is looked at, so fail() does not release it
        // again after the retry below.
        if (auto it = std::ranges::find(down_, key); it != down_.end()) down_.erase(it);
        if (!r) {
            // One more try, so that a passing fault does not leave the key down.
            (void)keyboard_.release(key);
            // The error is returned even if the second try worked, and it ends the repetition.
            return std::unexpected(fail(key, r.error()));
        }
        return {};
    }
    // A "down" keeps what it pressed.
    void keep() { down_.clear(); }

private:
    core::AppError fail(KeySym key, std::string reason) {
        // Results are ignored here because the error that led to this point is the one to report.
        for (KeySym k : down_) (void)keyboard_.release(k);
        down_.clear();
        return key_event_error(key, std::move(reason));
    }

    platform::Keyboard& keyboard_;
    std::vector<KeySym> down_;
};

std::expected<void, core::AppError> release_all(platform::Keyboard& keyboard, const std::vector<KeySym>& main,
                                                const std::vector<KeySym>& modifiers) {
    // Main keys, then modifiers, each group last to first. A failure does not stop the
    // others: an "up" that leaves keys down would leave them stuck.
    std::optional<core::AppError> first;
    // Only the first error is kept and returned after all keys have been tried. It comes from the
    // first attempt, so a key whose second try worked is still reported.
    auto let_go = [&](KeySym key) {
        auto r = keyboard.release(key);
        if (r) return;
        (void)keyboard.release(key);  // one more try, as for a tap
        if (!first) first = key_event_error(key, r.error());
    };
    // For Control, Shift, A, B the order of release is B, A, Shift, Control.
    for (KeySym k : main | std::views::reverse) let_go(k);
    for (KeySym k : modifiers | std::views::reverse) let_go(k);
    if (first) return std::unexpected(*first);
    return {};
}

// "up" only releases and "down" presses and leaves the keys held; any other press type is a tap.
std::expected<void, core::AppError> one_repetition(const KeyboardCombinationParameters& p, platform::Keyboard& keyboard,
                                                   Timing& timing, const std::vector<KeySym>& main,
                                                   const std::vector<KeySym>& modifiers) {
    if (p.press_type == "up") return release_all(keyboard, main, modifiers);

    Pressed pressed(keyboard);
    for (KeySym k : modifiers) {
        if (auto r = pressed.press(k); !r) return r;
    }
    // The hold gives the modifiers time to take effect before the main keys. The default applies
    // only when no delay is configured: a fixed delay of 0 is a value, so it skips the sleep.
    std::uint32_t hold = get_delay_duration(p, timing).value_or(kDefaultModifierHoldMs);
    if (hold > 0) timing.sleep_ms(hold);
    if (p.press_type == "down") {
        for (KeySym k : main) {
            if (auto r = pressed.press(k); !r) return r;
        }
        pressed.keep();
        return {};
    }
    // Main keys are tapped one after another while the modifiers stay down. With Control, A and B,
    // A is released before B is pressed.
    for (KeySym k : main) {
        if (auto r = pressed.press(k); !r) return r;
        timing.sleep_ms(kTapMs);
        if (auto r = pressed.release(k); !r) return r;
    }
    for (KeySym k : modifiers | std::views::reverse) {
        if (auto r = pressed.release(k); !r) return r;
    }
    return {};
}

}  // namespace

// Gives no value when the fields a type needs are incomplete, for example "random" with only a
// minimum. The caller then uses its default.
std::optional<std::uint32_t> get_delay_duration(const KeyboardCombinationParameters& p, Timing& timing) {
    if (p.delay_type == "random" && p.min_delay && p.max_delay) return timing.uniform(*p.min_delay, *p.max_delay);
    if (p.delay_type == "fixed" && p.fixed_delay) return *p.fixed_delay;
    return std::nullopt;
}

std::expected<core::CommandResponse, core::AppError> execute_key_combination_press(const KeyboardCombinationParameters& p,
                                                                                   platform::Keyboard* keyboard,
                                                                                   Timing& timing) {
    if (keyboard == nullptr) return std::unexpected(no_keyboard_error());
    std::vector<KeySym> main;
    std::vector<KeySym> modifiers;
    for (const std::string& identifier : p.keys) {
        auto key = map_key_identifier(identifier);
        if (!key)
            return std::unexpected(core::InputError{core::input_error::Keyboard{identifier, "Unsupported key identifier"}});
        (is_modifier(identifier) ? modifiers : main).push_back(*key);
    }

    // The gap comes between repetitions, so three of them have two gaps. A failure ends the loop
    // and the remaining ones are not tried. A count of 0 presses nothing and still answers
    // success, with "(x0)" in the message.
    for (std::uint32_t i = 0; i < p.repeat_count; ++i) {
        if (i > 0) timing.sleep_ms(kRepetitionGapMs);
        if (auto r = one_repetition(p, *keyboard, timing, main, modifiers); !r) return std::unexpected(r.error());
    }

    const std::string os(to_string(kBuildOs));
    const std::string joined = fmt::format("{}", fmt::join(p.keys, " + "));
    core::KeyboardAction(p.keys, "Combination").log_success(os);
    return core::CommandResponse::make_success(
        core::ActionType::KeyboardCombination,
        fmt::format("{} key combination '{}' (x{}) successful", os, joined, p.repeat_count),
        core::action_metadata::Keyboard{p.keys, "combination"});
}

}  // namespace velto::input::keyboard
