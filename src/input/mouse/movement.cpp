/*
 * Moves the pointer and reads its position. A movement request is resolved to a target from the
 * current position, then carried out as a direct jump, an evenly spaced line or a curved path with
 * jitter, once per repetition. All three go through one move helper that turns a pointer failure
 * into a mouse error, and the first failure ends the request. The timing in the Hands supplies
 * both the pauses and the random numbers.
 */
#include "input/mouse/position.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "core/logging.hpp"
#include "core/numbers.hpp"
#include "input/mouse/click.hpp"
#include "input/mouse/target_fields.hpp"
#include "platform/input.hpp"

namespace velto::input::mouse {

using core::json_read::FieldCursor;

namespace {

constexpr std::string_view kOs = "Linux";
constexpr std::uint32_t kRepeatGapMs = 100;
constexpr std::uint32_t kDefaultDurationMs = 100;

core::AppError mouse_error(std::int32_t x, std::int32_t y, std::string reason) {
    return core::InputError{core::input_error::Mouse{x, y, std::move(reason)}};
}

// Toward zero, into the 32-bit range; not a number gives 0.
std::int32_t to_pixel(double v) {
    // Range and NaN are handled before the cast, because converting a double that doesn't fit the
    // integer type is undefined. For example, -2.7 becomes -2.
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// The shown point is the one named in an error; it differs from the real one when jitter was
// added. The pointer must not be null.
std::expected<void, core::AppError> move(const Hands& hands, std::int32_t x, std::int32_t y, std::int32_t shown_x,
                                         std::int32_t shown_y) {
    if (auto r = hands.pointer->move_to(x, y); !r) return std::unexpected(mouse_error(shown_x, shown_y, r.error()));
    return {};
}

std::expected<void, core::AppError> smooth(const Hands& hands, MousePosition from, MousePosition to,
                                           std::uint32_t duration) {
    // One step per 10 ms, at least one, which also keeps the division below from dividing by zero.
    // 40 ms gives 4 steps of 10 ms; 5 ms gives one step of 5 ms.
    const std::uint32_t steps = std::max<std::uint32_t>(duration / 10, 1);
    const std::uint32_t pause = duration / steps;
    for (std::uint32_t k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        // The distance is taken in double, where subtracting two 32-bit values can't overflow.
        // From 0 to 100 in 4 steps, x runs 0, 25, 50, 75, 100.
        const std::int32_t x = core::wrapping_add(from.x, to_pixel(t * (static_cast<double>(to.x) - from.x)));
        const std::int32_t y = core::wrapping_add(from.y, to_pixel(t * (static_cast<double>(to.y) - from.y)));
        if (auto r = move(hands, x, y, x, y); !r) return r;
        if (k < steps) hands.clock().sleep_ms(pause);
    }
    return {};
}

std::expected<void, core::AppError> human(const Hands& hands, MousePosition from, MousePosition to, std::uint32_t duration) {
    Timing& timing = hands.clock();
    std::uint32_t steps = duration / 8;
    // Short durations still get 5 steps: 40 ms gives 5, 48 ms gives 6 and 100 ms gives 12 with a
    // base pause of 8 ms.
    if (steps < 6) steps = 5;
    const int a = timing.uniform(-50, 50);
    const int b = timing.uniform(-50, 50);
    const int c = timing.uniform(-30, 30);
    const int d = timing.uniform(-30, 30);
    const double p0x = from.x, p0y = from.y;
    // The inner control points of a cubic Bézier curve: one within 50 pixels of the start on each
    // axis, the other within 30 of the end. They are drawn once per movement, so the whole path
    // follows one curve.
    const double p1x = p0x + a, p1y = p0y + b;
    const double p3x = to.x, p3y = to.y;
    const double p2x = p3x + c, p2y = p3y + d;
    const std::uint32_t base = duration / steps;
    for (std::uint32_t k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        // Scales the pause, not the distance: it rises from 0 at the start, is 1 in the middle and
        // falls to 0.4 at the end.
        const double speed = t < 0.3 ? 3 * t : (t > 0.7 ? 1 - 2 * (t - 0.7) : 1.0);
        // Eases progress in and out: t of 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875, so
        // points lie closer together near both ends.
        const double e = t < 0.5 ? 2 * t * t : 4 * t - 2 * t * t - 1;
        const double u = 1 - e;
        const std::int32_t bx = to_pixel(u * u * u * p0x + 3 * u * u * e * p1x + 3 * u * e * e * p2x + e * e * e * p3x);
        const std::int32_t by = to_pixel(u * u * u * p0y + 3 * u * u * e * p1y + 3 * u * e * e * p2y + e * e * e * p3y);
        // Jitter is added to the last point too, so the pointer ends within 2 pixels of the target
        // on each axis.
        const int jx = timing.uniform(-2, 2);
        const int jy = timing.uniform(-2, 2);
        if (auto r = move(hands, core::wrapping_add(bx, jx), core::wrapping_add(by, jy), bx, by); !r) return r;
        if (k < steps) {
            const int r = timing.uniform(0, 3);
            // With a base of 8 ms the first pause is 4 ms and one in the middle 8 ms, each plus
            // the 0 to 3 ms drawn above.
            const double scaled = std::trunc(static_cast<double>(base) * (0.5 + 0.5 * speed));
            timing.sleep_ms(static_cast<std::uint32_t>(r) + (scaled > 0 ? static_cast<std::uint32_t>(scaled) : 0));
        }
    }
    return {};
}

}  // namespace

std::expected<MouseMovementParameters, std::string> read_mouse_movement_parameters(const nlohmann::json& value) {
    MouseMovementParameters p;
    // The reads follow the field order: two texts, the duration, seven target fields and the
    // repeat count make 11.
    FieldCursor c(value, "MouseMovementParameters", 11);
    c.required("movement_type", p.movement_type);
    c.required("animation", p.animation);
    c.optional("duration", p.duration);
    read_target_fields(c, p);
    c.required("repeat_count", p.repeat_count);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

void to_json(nlohmann::ordered_json& j, const MousePosition& p) { j = nlohmann::ordered_json{{"x", p.x}, {"y", p.y}}; }

std::expected<MousePosition, core::AppError> get_mouse_position(const Hands& hands) {
    if (hands.pointer == nullptr)
        return std::unexpected(core::AppError::permission(
            "create the input library instance", "Cannot create the input library instance: no pointer on this display"));
    auto p = hands.pointer->position();
    // An unreadable position is answered as a default one, not as an error; only a missing pointer
    // fails.
    if (!p) return MousePosition{};
    return MousePosition{p->x, p->y};
}

MousePosition current_position_or_origin(const Hands& hands) {
    auto p = get_mouse_position(hands);
    return p ? *p : MousePosition{};
}

std::expected<core::CommandResponse, core::AppError> move_mouse_to(std::int32_t x, std::int32_t y, const Hands& hands) {
    if (hands.pointer == nullptr) return std::unexpected(input_unavailable());
    if (auto r = move(hands, x, y, x, y); !r) return std::unexpected(std::move(r.error()));
    core::MouseAction("Movement", x, y).log_success(kOs);
    return core::CommandResponse::make_success(core::ActionType::MouseMovement,
                                               fmt::format("{} mouse movement to ({}, {}) successful", kOs, x, y),
                                               core::action_metadata::Mouse{x, y, core::ButtonType::Left});
}

std::expected<core::CommandResponse, core::AppError> execute_mouse_movement(MouseMovementParameters p, const Hands& hands) {
    if (hands.pointer == nullptr) return std::unexpected(input_unavailable());
    Timing& timing = hands.clock();
    MousePosition target;
    // The position is read again in each round, so relative moves add up: 10 to the right, three
    // times, ends about 30 further on. The random offset is drawn anew each time as well.
    for (std::uint32_t k = 0; k < p.repeat_count; ++k) {
        if (k > 0) timing.sleep_ms(kRepeatGapMs);
        const MousePosition start = current_position_or_origin(hands);
        target = p.movement_type == "relative"
                     ? MousePosition{core::wrapping_add(start.x, p.x), core::wrapping_add(start.y, p.y)}
                     : MousePosition{p.x, p.y};
        if (p.enable_random_offset) {
            auto between = [&](std::int32_t lo, std::int32_t hi) { return lo == hi ? lo : timing.uniform(lo, hi); };
            target.x = core::wrapping_add(target.x, between(p.random_offset_min_x, p.random_offset_max_x));
            target.y = core::wrapping_add(target.y, between(p.random_offset_min_y, p.random_offset_max_y));
        }
        const std::uint32_t duration = p.duration.value_or(kDefaultDurationMs);
        std::expected<void, core::AppError> moved;
        if (p.animation == "smooth") moved = smooth(hands, start, target, duration);
        else if (p.animation == "human") moved = human(hands, start, target, duration);
        else moved = move(hands, target.x, target.y, target.x, target.y);
        if (!moved) return std::unexpected(std::move(moved.error()));
    }
    // The log entry has the requested x and y; the answer has the target of the last repetition.
    core::MouseAction("Movement", p.x, p.y).log_success(kOs);
    return core::CommandResponse::make_success(
        core::ActionType::MouseMovement,
        fmt::format("{} {} {} movement to ({}, {}) successful", kOs, p.movement_type, p.animation, target.x, target.y),
        core::action_metadata::Mouse{target.x, target.y, core::ButtonType::Left});
}

}  // namespace velto::input::mouse
