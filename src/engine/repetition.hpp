#pragma once
// How long a wait lasts, how often an action repeats and how long it pauses in between.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "engine/action.hpp"

namespace velto::engine {

// Longest pause between two repetitions of an action: an hour.
inline constexpr std::uint64_t kMaxRepeatDelayMs = 3'600'000;
// The pause between repetitions when none is set.
inline constexpr std::uint64_t kDefaultRepeatDelayMs = 50;
// Shortest pause between the repetitions of an action repeating without end, so that such
// an action cannot take the whole machine.
inline constexpr std::uint64_t kInfiniteRepeatFloorMs = 20;
// The wait of a wait or delay action without "duration".
inline constexpr std::uint64_t kDefaultDelayDurationMs = 100;

// The milliseconds of a "wait" or "delay" action: "duration" (a non-negative integer, 100
// when absent) in "unit" ("ms", "s" or "min"; "ms" when absent or not text). Errors are
// Input InvalidParameter for "duration" (not a non-negative integer, or too large once in
// milliseconds) or for "unit" (any other text).
std::expected<std::uint64_t, core::AppError> delay_duration_ms(const MacroAction& action);

// The pause before each repetition after the first: "repeatDelayMs" in fixed mode, or a
// whole number drawn between "repeatDelayMinMs" and "repeatDelayMaxMs" (both included, in
// either order) when "repeatDelayMode" is "random"; any JSON number counts, cut towards
// zero, negative ones as 0; 50 when unset; never above an hour.
std::uint64_t repeat_delay_ms(const nlohmann::json& params);

// Whether the action repeats until stopped: "repeatInfinite" is the boolean true, and only
// for a run that can be stopped.
bool is_infinite_repeat(const nlohmann::json& params, bool run_can_be_cancelled);

// repeat_delay_ms, raised to 20 ms when repeating without end.
std::uint64_t effective_repeat_delay_ms(const nlohmann::json& params, bool infinite);

// The copy handed to the arm for each repetition: repeat count 1, so an arm that repeats by
// itself acts once per repetition.
MacroAction single_repeat_action(const MacroAction& action);

}  // namespace velto::engine
