/*
 * Covers the timing rules around actions: how long a wait lasts, how long to pause between
 * repetitions, when repetition is endless and what a single repetition looks like. Wait durations
 * are strict, so a bad value gives an error that names it, while repeat delays are lenient and
 * fall back to a default or are clamped. The cases are mostly tables of JSON text paired with the
 * expected milliseconds or message.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/repetition.hpp"

namespace velto::engine {
namespace {

using nlohmann::json;

// Malformed text makes json::parse throw, so a typing mistake in a case fails the test instead of
// passing as empty parameters.
MacroAction with(const char* params) {
    MacroAction a;
    a.id = "w";
    a.action_type = "wait";
    a.parameters = json::parse(params);
    return a;
}

TEST(DelayDuration, UnitsAndDefaults) {
    // A missing duration is 100 and is still scaled by the unit, so "min" alone gives 100 * 60000
    // = 6000000. A unit that is not a string counts as milliseconds. The last two rows sit just
    // under the 64-bit limit of 18446744073709551615: 307445734561825 minutes leave 51615 ms to
    // spare, less than one more minute.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {R"({})", 100},
        {R"({"duration": 2, "unit": "s"})", 2'000},
        {R"({"unit": "min"})", 6'000'000},
        {R"({"duration": 250, "unit": 5})", 250},
        {R"({"duration": 0})", 0},
        {R"({"duration": 1500, "unit": "ms"})", 1500},
        {R"({"duration": 307445734561825, "unit": "min"})", 18446744073709500000ull},
        {R"({"duration": 18446744073709551, "unit": "s"})", 18446744073709551000ull},
    };
    for (const auto& [params, ms] : cases) {
        auto d = delay_duration_ms(with(params));
        ASSERT_TRUE(d) << params << ": " << d.error().to_string();
        EXPECT_EQ(*d, ms) << params;
    }
}

TEST(DelayDuration, ErrorsNameTheParameterTheValueAndTheReason) {
    // The duration is quoted as JSON, so the string "100" keeps its inner quotes in the message,
    // while the unit is printed bare. The last row is one minute more than the largest accepted
    // value and must be refused, not wrapped round.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"duration": 1.5})",
         "Input Error: Invalid parameter 'duration' with value '1.5': Delay duration must be a non-negative integer"},
        {R"({"duration": -1})",
         "Input Error: Invalid parameter 'duration' with value '-1': Delay duration must be a non-negative integer"},
        {R"({"duration": "100"})",
         "Input Error: Invalid parameter 'duration' with value '\"100\"': Delay duration must be a non-negative integer"},
        {R"({"duration": null})",
         "Input Error: Invalid parameter 'duration' with value 'null': Delay duration must be a non-negative integer"},
        // The unit is not looked at once the duration has failed.
        {R"({"duration": true, "unit": "hours"})",
         "Input Error: Invalid parameter 'duration' with value 'true': Delay duration must be a non-negative integer"},
        {R"({"duration": 10, "unit": "sec"})",
         "Input Error: Invalid parameter 'unit' with value 'sec': Delay unit must be 'ms', 's', or 'min'"},
        {R"({"duration": 10, "unit": "MS"})",
         "Input Error: Invalid parameter 'unit' with value 'MS': Delay unit must be 'ms', 's', or 'min'"},
        {R"({"duration": 10, "unit": ""})",
         "Input Error: Invalid parameter 'unit' with value '': Delay unit must be 'ms', 's', or 'min'"},
        {R"({"duration": 307445734561826, "unit": "min"})",
         "Input Error: Invalid parameter 'duration' with value '307445734561826': Delay duration is too large"},
    };
    for (const auto& [params, text] : cases) {
        auto d = delay_duration_ms(with(params));
        ASSERT_FALSE(d) << params;
        EXPECT_EQ(d.error().to_string(), text);
        EXPECT_EQ(d.error().category(), core::ErrorCategory::InvalidParameters);
    }
}

TEST(RepeatDelay, FixedMode) {
    // Numbers are cut to whole milliseconds and held between 0 and 3600000, so 12.9 gives 12 and
    // -5 gives 0. Values that are not numbers give the default of 50. 1e300 fits no integer type,
    // so it has to be clamped before it is converted.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {R"({})", 50},
        {R"({"other": 1})", 50},
        {R"({"repeatDelayMs": 0})", 0},
        {R"({"repeatDelayMs": -5})", 0},
        {R"({"repeatDelayMs": 12.9})", 12},
        {R"({"repeatDelayMs": -0.5})", 0},
        {R"({"repeatDelayMs": 5000000})", 3'600'000},
        {R"({"repeatDelayMs": 1e300})", 3'600'000},
        {R"({"repeatDelayMs": "100"})", 50},
        {R"({"repeatDelayMs": null})", 50},
        // Only the exact lowercase word selects random mode.
        {R"({"repeatDelayMode": "Random", "repeatDelayMs": 70, "repeatDelayMinMs": 1})", 70},
    };
    for (const auto& [params, ms] : cases) EXPECT_EQ(repeat_delay_ms(json::parse(params)), ms) << params;
}

TEST(RepeatDelay, RandomModeDrawsWithinTheBoundsBothIncluded) {
    std::set<std::uint64_t> seen;
    const json swapped = json::parse(R"({"repeatDelayMode": "random", "repeatDelayMinMs": 103, "repeatDelayMaxMs": 100})");
    // The bounds are given in the wrong order and must be swapped, leaving 100, 101, 102 and 103.
    // With even draws, the chance that 400 of them miss one of the four values is negligible.
    for (int i = 0; i < 400; ++i) {
        const auto ms = repeat_delay_ms(swapped);
        ASSERT_GE(ms, 100u);
        ASSERT_LE(ms, 103u);
        seen.insert(ms);
    }
    EXPECT_EQ(seen.size(), 4u) << "both ends of the range are drawn";

    // With only a minimum the result is that minimum. A maximum that defaulted to 50 would, after
    // the swap, allow draws anywhere from 50 to 200.
    EXPECT_EQ(repeat_delay_ms(json::parse(R"({"repeatDelayMode": "random", "repeatDelayMinMs": 200})")), 200u);
    EXPECT_EQ(repeat_delay_ms(json::parse(R"({"repeatDelayMode": "random"})")), 50u);
    // Both bounds lie above the cap of one hour, so the range shrinks to the single value 3600000.
    EXPECT_EQ(repeat_delay_ms(
                  json::parse(R"({"repeatDelayMode": "random", "repeatDelayMinMs": 4000000, "repeatDelayMaxMs": 5000000})")),
              3'600'000u);
}

TEST(Repetition, InfiniteOnlyWithACancelFlagAndTheBooleanTrue) {
    EXPECT_TRUE(is_infinite_repeat(json{{"repeatInfinite", true}}, true));
    // The second argument tells whether the run has a cancel flag; without one an endless
    // repetition could not be stopped, so the setting is ignored.
    EXPECT_FALSE(is_infinite_repeat(json{{"repeatInfinite", true}}, false));
    EXPECT_FALSE(is_infinite_repeat(json{{"repeatInfinite", "true"}}, true));
    EXPECT_FALSE(is_infinite_repeat(json{{"repeatInfinite", 1}}, true));
    EXPECT_FALSE(is_infinite_repeat(json::object(), true));
}

TEST(Repetition, EndlessRepetitionPausesAtLeastTwentyMilliseconds) {
    // The floor of 20 applies to endless repetition alone: a delay of 5 becomes 20 when endless
    // and stays 5 when counted.
    const std::tuple<std::uint64_t, bool, std::uint64_t> cases[] = {
        {0, true, 20}, {5, true, 20}, {20, true, 20}, {21, true, 21}, {30, true, 30}, {0, false, 0}, {5, false, 5},
    };
    for (const auto& [set, infinite, expected] : cases)
        EXPECT_EQ(effective_repeat_delay_ms(json{{"repeatDelayMs", set}}, infinite), expected) << set << infinite;
}

TEST(Repetition, OneRepetitionIsAWholeCopyCountingOnce) {
    MacroAction a = with(R"({"repeatDelayMs": 5, "nested": {"deep": [1, 2]}})");
    // The count and the enabled flag are both moved off their usual values, so the checks can tell
    // that only the count is reset to 1, and that the source keeps its 7.
    a.repeat_count = 7;
    a.is_enabled = false;
    const MacroAction one = single_repeat_action(a);
    EXPECT_EQ(one.repeat_count, 1u);
    EXPECT_EQ(one.id, a.id);
    EXPECT_EQ(one.action_type, a.action_type);
    EXPECT_EQ(one.parameters, a.parameters);
    EXPECT_FALSE(one.is_enabled);
    EXPECT_EQ(a.repeat_count, 7u);
}

}  // namespace
}  // namespace velto::engine
