/*
 * Works out the timing of waits and repetitions from an action's JSON parameters; nothing here
 * sleeps. The two halves differ in strictness: delay_duration_ms answers an error for a bad
 * duration or unit, while the repeat pause falls back to a default or is clamped, so it cannot
 * fail a run.
 */
#include "engine/repetition.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace velto::engine {
namespace {

using nlohmann::json;

bool is_non_negative_integer(const json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

// Any JSON number as milliseconds: negative ones as 0, fractions cut, the top saturated.
std::optional<std::uint64_t> milliseconds_of(const json& params, std::string_view key) {
    auto it = params.find(key);
    if (it == params.end() || !it->is_number()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer()) return static_cast<std::uint64_t>(std::max<std::int64_t>(0, it->get<std::int64_t>()));
    const double d = it->get<double>();
    if (!(d > 0)) return 0;  // negative, zero and NaN
    // The literal rounds to 2^64 as a double, one more than the type holds. Converting such a
    // value would be undefined, so it is saturated before the cast.
    if (d >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(std::trunc(d));
}

std::uint64_t draw_between(std::uint64_t a, std::uint64_t b) {
    // One generator per thread, seeded on that thread's first draw, so runs on different threads
    // need no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // The distribution requires its lower bound first; bounds given as 200 and 100 draw from 100
    // to 200.
    std::uniform_int_distribution<std::uint64_t> pick(std::min(a, b), std::max(a, b));
    return pick(generator);
}

}  // namespace

std::expected<std::uint64_t, core::AppError> delay_duration_ms(const MacroAction& action) {
    const json& p = action.parameters;
    std::uint64_t duration = kDefaultDelayDurationMs;
    if (auto it = p.find("duration"); it != p.end()) {
        if (!is_non_negative_integer(*it))
            return std::unexpected(
                core::AppError::invalid_parameter("duration", it->dump(), "Delay duration must be a non-negative integer"));
        duration = it->is_number_unsigned() ? it->get<std::uint64_t>() : static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    std::uint64_t factor = 1;
    if (auto it = p.find("unit"); it != p.end() && it->is_string()) {
        const auto& unit = it->get_ref<const std::string&>();
        if (unit == "ms") factor = 1;
        else if (unit == "s") factor = 1'000;
        else if (unit == "min") factor = 60'000;
        else
            return std::unexpected(
                core::AppError::invalid_parameter("unit", unit, "Delay unit must be 'ms', 's', or 'min'"));
    }
    // Dividing the limit avoids an overflow in the test itself. With "min" the largest duration
    // accepted is 307445734561825; one more is refused.
    if (duration > std::numeric_limits<std::uint64_t>::max() / factor)
        return std::unexpected(
            core::AppError::invalid_parameter("duration", std::to_string(duration), "Delay duration is too large"));
    return duration * factor;
}

std::uint64_t repeat_delay_ms(const json& params) {
    if (!params.is_object() || params.empty()) return kDefaultRepeatDelayMs;
    auto mode = params.find("repeatDelayMode");
    if (mode != params.end() && mode->is_string() && mode->get_ref<const std::string&>() == "random") {
        const std::uint64_t min = milliseconds_of(params, "repeatDelayMinMs").value_or(kDefaultRepeatDelayMs);
        // With only the minimum set, both bounds are equal and the pause is fixed at that minimum.
        const std::uint64_t max = milliseconds_of(params, "repeatDelayMaxMs").value_or(min);
        // The cap applies to the drawn number, not to the bounds: drawing between 0 and 7200000
        // gives exactly an hour about half the time.
        return std::min(draw_between(min, max), kMaxRepeatDelayMs);
    }
    return std::min(milliseconds_of(params, "repeatDelayMs").value_or(kDefaultRepeatDelayMs), kMaxRepeatDelayMs);
}

bool is_infinite_repeat(const json& params, bool run_can_be_cancelled) {
    if (!run_can_be_cancelled || !params.is_object()) return false;
    auto it = params.find("repeatInfinite");
    return it != params.end() && it->is_boolean() && it->get<bool>();
}

std::uint64_t effective_repeat_delay_ms(const json& params, bool infinite) {
    const std::uint64_t pause = repeat_delay_ms(params);
    // The floor is applied last, so an explicit pause of 5 becomes 20 when repeating without end
    // but stays 5 for a counted repeat.
    return infinite ? std::max(pause, kInfiniteRepeatFloorMs) : pause;
}

MacroAction single_repeat_action(const MacroAction& action) {
    MacroAction copy = action;
    copy.repeat_count = 1;
    return copy;
}

}  // namespace velto::engine
