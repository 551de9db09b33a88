/*
 * Turns click requests into pointer and keyboard calls and answers with a response or an error.
 * The full click presses the modifiers, works out the target, moves there, runs the chosen phase
 * as often as asked and then releases the modifiers. The plain clicks move and click once through
 * a shared helper. Both paths record what they hold down in a Pressed object, which has no
 * destructor to do the cleanup: each failing path has to call let_go itself.
 */
#include "input/mouse/click.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "core/logging.hpp"
#include "core/numbers.hpp"
#include "core/text.hpp"
#include "input/mouse/position.hpp"
#include "input/mouse/target_fields.hpp"

namespace velto::input::mouse {

using core::json_read::FieldCursor;
using platform::KeySym;
using platform::MouseButton;

namespace {

constexpr std::string_view kOs = "Linux";
constexpr KeySym kControlL = 0xffe3;
constexpr KeySym kShiftL = 0xffe1;
constexpr KeySym kAltL = 0xffe9;
constexpr std::uint32_t kRepeatGapMs = 75;
constexpr std::uint32_t kDoubleClickGapMs = 80;

core::AppError mouse_error(std::int32_t x, std::int32_t y, std::string reason) {
    return core::InputError{core::input_error::Mouse{x, y, std::move(reason)}};
}

// What one operation pressed and has not released yet. A failure lets go of all of it, so
// no path leaves a key or a button down that the macro did not ask to keep down.
class Pressed {
public:
    // Keeps a reference, so the Hands must outlive this object.
    explicit Pressed(const Hands& hands) : hands_(hands) {}

    // Recorded only after a successful press, so cleanup doesn't release a key that never went
    // down. The keyboard must not be null; the caller checks it.
    platform::InputResult key(KeySym key) {
        auto r = hands_.keyboard->press(key);
        if (r) keys_.push_back(key);
        return r;
    }
    platform::InputResult press(MouseButton button) {
        auto r = hands_.pointer->press(button);
        if (r) buttons_.insert(button);
        return r;
    }
    platform::InputResult click(MouseButton button) {
        auto r = hands_.pointer->click(button);
        // A click that failed half-way may have left its button down.
        if (!r) buttons_.insert(button);
        return r;
    }
    // A failed release keeps the button recorded, so let_go tries it once more. For an "up" of a
    // button pressed by an earlier operation there is nothing to erase.
    platform::InputResult release(MouseButton button) {
        auto r = hands_.pointer->release(button);
        if (r) buttons_.erase(button);
        return r;
    }
    // The modifiers in reverse order; the first failure is answered, what it left is let go.
    platform::InputResult release_keys() {
        // A key is removed only once its release succeeded. With ctrl and shift held, shift goes
        // first; if ctrl then fails, ctrl alone is left for let_go.
        while (!keys_.empty()) {
            auto r = hands_.keyboard->release(keys_.back());
            if (!r) return r;
            keys_.pop_back();
        }
        return {};
    }
    // A success keeps what a "down" pressed: it is the macro's to release.
    void keep_buttons() { buttons_.clear(); }

    // Results are ignored because the caller already has an error to report, and one failed
    // release must not stop the others. Both lists end up empty, so a second call does nothing.
    void let_go() {
        for (MouseButton b : buttons_) (void)hands_.pointer->release(b);
        buttons_.clear();
        for (KeySym k : keys_) (void)hands_.keyboard->release(k);
        keys_.clear();
    }

private:
    const Hands& hands_;
    std::vector<KeySym> keys_;
    std::set<MouseButton> buttons_;
};

// Equal bounds are returned without a draw, so a fixed offset uses up no random number.
std::int32_t offset_between(std::int32_t a, std::int32_t b, Timing& timing) { return a == b ? a : timing.uniform(a, b); }

// The plain clicks: move there, then one press and release with no hold.
std::expected<core::CommandResponse, core::AppError> plain_click(std::int32_t x, std::int32_t y, MouseButton button,
                                                                 std::string_view name, core::ButtonType type,
                                                                 const Hands& hands) {
    if (hands.pointer == nullptr) return std::unexpected(input_unavailable());
    if (auto moved = hands.pointer->move_to(x, y); !moved) return std::unexpected(mouse_error(x, y, moved.error()));
    Pressed pressed(hands);
    auto r = pressed.click(button);
    if (!r) {
        pressed.let_go();
        return std::unexpected(mouse_error(x, y, r.error()));
    }
    core::MouseAction(std::string(name), x, y).log_success(kOs);
    return core::CommandResponse::make_success(
        core::ActionType::MouseClick, fmt::format("{} {} click at ({}, {}) successful", kOs, core::ascii_lower(name), x, y),
        core::action_metadata::Mouse{x, y, type});
}

}  // namespace

// The record can also come as an array in field order, so these calls must keep the order of the
// fields. Five texts, three delays, the seven target fields, the modifiers and the repeat count
// make 17.
std::expected<MouseClickParameters, std::string> read_mouse_click_parameters(const nlohmann::json& value) {
    MouseClickParameters p;
    FieldCursor c(value, "MouseClickParameters", 17);
    c.required("button", p.button);
    c.required("click_phase", p.click_phase);
    c.required("click_type", p.click_type);
    c.required("position_mode", p.position_mode);
    c.required("delay_type", p.delay_type);
    c.optional("fixed_delay", p.fixed_delay);
    c.optional("min_delay", p.min_delay);
    c.optional("max_delay", p.max_delay);
    read_target_fields(c, p);
    c.required("modifiers", p.modifiers);
    c.required("repeat_count", p.repeat_count);
    c.finish();
    // Errors are looked at once, after the last field, so no single read needs its own check.
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

MouseButton button_of(const std::string& text) {
    if (text == "right") return MouseButton::Right;
    if (text == "middle") return MouseButton::Middle;
    if (text == "previous") return MouseButton::Back;
    if (text == "next") return MouseButton::Forward;
    return MouseButton::Left;
}

// Goes through button_of, so an unknown text is reported as the left button, the same one that
// gets clicked.
core::ButtonType button_type_of(const std::string& text) {
    switch (button_of(text)) {
        case MouseButton::Left: return core::ButtonType::Left;
        case MouseButton::Right: return core::ButtonType::Right;
        case MouseButton::Middle: return core::ButtonType::Middle;
        case MouseButton::Back: return core::ButtonType::Back;
        case MouseButton::Forward: return core::ButtonType::Forward;
    }
    return core::ButtonType::Left;
}

// Duplicates are kept: "ctrl" listed twice is pressed twice and released twice.
std::vector<KeySym> parse_modifiers(const std::vector<std::string>& modifiers) {
    std::vector<KeySym> keys;
    for (const std::string& m : modifiers) {
        if (m == "ctrl") keys.push_back(kControlL);
        else if (m == "shift") keys.push_back(kShiftL);
        else if (m == "alt") keys.push_back(kAltL);
    }
    return keys;
}

// A "random" delay with a bound missing, or a "fixed" one without its value, gives no hold rather
// than an error.
std::optional<std::uint32_t> get_delay_duration(const MouseClickParameters& p, Timing& timing) {
    if (p.delay_type == "random" && p.min_delay && p.max_delay) {
        // The bounds may come in either order: 500 and 200 give lo 200 and a span of 300, so the
        // draw of 0 to 300 yields 200 to 500.
        const std::uint32_t lo = std::min(*p.min_delay, *p.max_delay);
        const std::uint32_t hi = std::max(*p.min_delay, *p.max_delay);
        // The generator draws ints: bounds beyond its range are drawn as offsets from lo.
        const std::uint32_t span = hi - lo;
        if (span <= static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return lo + static_cast<std::uint32_t>(timing.uniform(0, static_cast<int>(span)));
        return lo + static_cast<std::uint32_t>(timing.uniform(0, std::numeric_limits<int>::max()));
    }
    if (p.delay_type == "fixed" && p.fixed_delay) return *p.fixed_delay;
    return std::nullopt;
}

core::AppError input_unavailable() {
    return core::AppError::input_init("Failed to initialize the input library for Linux: no pointer on this display");
}

std::expected<core::CommandResponse, core::AppError> execute_mouse_click(MouseClickParameters p, const Hands& hands) {
    if (hands.pointer == nullptr) return std::unexpected(input_unavailable());
    Timing& timing = hands.clock();
    Pressed pressed(hands);
    // Every failure after this point must leave through here, so that held keys and buttons are
    // released before the error is answered.
    auto fail = [&](core::AppError error) -> std::expected<core::CommandResponse, core::AppError> {
        pressed.let_go();
        return std::unexpected(std::move(error));
    };

    // Modifiers go down before the move and stay down through all repetitions. A missing keyboard
    // is an error only when there is a modifier to press.
    for (KeySym key : parse_modifiers(p.modifiers)) {
        platform::InputResult r = hands.keyboard != nullptr
                                      ? pressed.key(key)
                                      : platform::InputResult(std::unexpected(std::string("no keyboard on this display")));
        if (!r) return fail(core::AppError::input_init(fmt::format("Failed to press modifier key: {}", r.error())));
    }

    std::int32_t x = p.x;
    std::int32_t y = p.y;
    // Relative coordinates are offsets from the pointer: at (100, 50), a request of (10, -5)
    // targets (110, 45). Sums wrap instead of overflowing, which would be undefined for signed
    // integers.
    if (p.position_mode == "relative") {
        const MousePosition base = current_position_or_origin(hands);
        x = core::wrapping_add(base.x, p.x);
        y = core::wrapping_add(base.y, p.y);
    }
    if (p.enable_random_offset) {
        x = core::wrapping_add(x, offset_between(p.random_offset_min_x, p.random_offset_max_x, timing));
        y = core::wrapping_add(y, offset_between(p.random_offset_min_y, p.random_offset_max_y, timing));
    }

    const MouseButton button = button_of(p.button);
    // Back and forward are clicked wherever the pointer is; the computed target then appears only
    // in the answer.
    if (button != MouseButton::Back && button != MouseButton::Forward) {
        if (auto moved = hands.pointer->move_to(x, y); !moved) return fail(mouse_error(x, y, moved.error()));
    }

    // Asked anew for each press, so a random hold differs between the clicks of a double click and
    // between repetitions.
    auto hold = [&] {
        if (auto ms = get_delay_duration(p, timing)) timing.sleep_ms(*ms);
    };
    // The gap comes before each repetition but the first: three repetitions wait twice. A count of
    // 0 clicks nothing, yet the move and the modifiers still happen.
    for (std::uint32_t k = 0; k < p.repeat_count; ++k) {
        if (k > 0) timing.sleep_ms(kRepeatGapMs);
        // Starts out as a success, which lets the loop of the complete phase enter its first
        // round.
        platform::InputResult r;
        if (p.click_phase == "up") {
            r = pressed.release(button);
        } else if (p.click_phase == "down") {
            r = pressed.press(button);
            if (r) hold();
        } else if (p.click_phase == "complete") {
            const int clicks = p.click_type == "double" ? 2 : 1;
            // A failure ends the loop through its condition, so the second click of a double isn't
            // tried after a failed first one.
            for (int c = 0; c < clicks && r; ++c) {
                if (c > 0) timing.sleep_ms(kDoubleClickGapMs);
                r = pressed.press(button);
                if (r) hold();
                if (r) r = pressed.release(button);
            }
        } else {
            r = pressed.click(button);
        }
        if (!r) return fail(mouse_error(x, y, r.error()));
    }

    // Must come before keep_buttons: if a modifier can't be released, the button of a "down" is
    // still recorded and is let go as well.
    if (auto released = pressed.release_keys(); !released)
        return fail(core::AppError::input_init(fmt::format("Failed to release modifier key: {}", released.error())));
    pressed.keep_buttons();

    core::MouseAction(p.button, p.x, p.y).log_success(kOs);
    std::string message;
    // The answer names the final point, with base position and offset included, while the log
    // entry above has the x and y of the request.
    if (p.click_phase == "up") message = fmt::format("{} {} release at ({}, {}) successful", kOs, p.button, x, y);
    else if (p.click_phase == "down") message = fmt::format("{} {} press at ({}, {}) successful", kOs, p.button, x, y);
    else
        message = fmt::format("{} {} {} click at ({}, {}) successful", kOs, p.button,
                              p.click_type == "double" ? "double" : "single", x, y);
    return core::CommandResponse::make_success(core::ActionType::MouseClick, std::move(message),
                                               core::action_metadata::Mouse{x, y, button_type_of(p.button)});
}

std::expected<core::CommandResponse, core::AppError> left_click(std::int32_t x, std::int32_t y, const Hands& hands) {
    return plain_click(x, y, MouseButton::Left, "Left", core::ButtonType::Left, hands);
}
std::expected<core::CommandResponse, core::AppError> right_click(std::int32_t x, std::int32_t y, const Hands& hands) {
    return plain_click(x, y, MouseButton::Right, "Right", core::ButtonType::Right, hands);
}
std::expected<core::CommandResponse, core::AppError> middle_click(std::int32_t x, std::int32_t y, const Hands& hands) {
    return plain_click(x, y, MouseButton::Middle, "Middle", core::ButtonType::Middle, hands);
}

}  // namespace velto::input::mouse
