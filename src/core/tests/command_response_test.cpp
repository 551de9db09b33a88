/*
 * Fixes the exact text of command replies: the timestamp format, the order of the body's members,
 * the JSON of each metadata kind and the names of action types. Most checks compare whole strings,
 * so a change in member order, escaping or digit count fails here.
 */
#include <gtest/gtest.h>

#include "core/command_response.hpp"

namespace velto::core {
namespace {

using namespace std::chrono;

sys_time<nanoseconds> whole_second() { return sys_days{year{2024} / January / 2} + hours{3} + minutes{4} + seconds{5}; }

// The fraction takes the shortest of the three lengths that loses nothing: 2 µs fits in six
// digits, while 1500 ns is 1.5 µs and needs nine, ".000001500".
TEST(Rfc3339Test, FractionHasThreeSixOrNineDigitsOrNone) {
    const auto t = whole_second();
    EXPECT_EQ(rfc3339_utc(t), "2024-01-02T03:04:05Z");
    EXPECT_EQ(rfc3339_utc(t + milliseconds{250}), "2024-01-02T03:04:05.250Z");
    EXPECT_EQ(rfc3339_utc(t + microseconds{2}), "2024-01-02T03:04:05.000002Z");
    EXPECT_EQ(rfc3339_utc(t + nanoseconds{1500}), "2024-01-02T03:04:05.000001500Z");
    EXPECT_EQ(rfc3339_utc(t + nanoseconds{999'999'999}), "2024-01-02T03:04:05.999999999Z");
    // This instant is 500 ms before the epoch, so its count is negative. It must be rounded down
    // to second 59 plus 500 ms; rounding towards zero would give 00:00:00 of the next day.
    EXPECT_EQ(rfc3339_utc(sys_days{year{1969} / December / 31} + hours{23} + minutes{59} + seconds{59} + milliseconds{500}),
              "1969-12-31T23:59:59.500Z");
}

TEST(CommandResponseTest, BodyHasTheFiveMembersInOrder) {
    CommandResponse r;
    r.success = true;
    r.message = "Clic effectué à l'écran";
    r.action = ActionType::KeyCombination;
    r.timestamp = whole_second();
    // Compared as raw text because parsing would hide the order. Accents stay as UTF-8, and
    // metadata that was never set is written as null, not left out.
    EXPECT_EQ(
        r.body(),
        R"({"success":true,"message":"Clic effectué à l'écran","action":"KeyCombination","timestamp":"2024-01-02T03:04:05Z","metadata":null})");
}

TEST(CommandResponseTest, MetadataVariants) {
    using namespace action_metadata;
    struct Case {
        ActionMetadata metadata;
        const char* json;
    };
    // An empty key list stays as [] and an absent current value becomes null, so a reader finds
    // the same members in every case.
    const Case cases[] = {
        {Mouse{-10, -20, ButtonType::Forward}, R"({"Mouse":{"x":-10,"y":-20,"button":"Forward"}})"},
        {Key{"Enter"}, R"({"Key":{"key":"Enter"}})"},
        {Combo{{}, 120}, R"({"Combo":{"keys":[],"duration_ms":120}})"},
        {Keyboard{{"a", "\"q\""}, "Text Input"}, R"({"Keyboard":{"keys":["a","\"q\""],"action_type":"Text Input"}})"},
        {SystemSettings{"volume", std::nullopt}, R"({"SystemSettings":{"setting_type":"volume","current_value":null}})"},
        {SystemSettings{"brightness", 70u}, R"({"SystemSettings":{"setting_type":"brightness","current_value":70}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(metadata_to_json(c.metadata).dump(), c.json);

    auto r = CommandResponse::make_success(ActionType::MouseClick, "ok", Mouse{1, 2, ButtonType::Left});
    EXPECT_TRUE(r.success);
    auto j = nlohmann::ordered_json::parse(r.body());
    EXPECT_EQ(j["metadata"].dump(), R"({"Mouse":{"x":1,"y":2,"button":"Left"}})");
    const std::string ts = j["timestamp"];
    EXPECT_EQ(ts.back(), 'Z');
    // The test does not choose this time, so only its shape is checked: 20 characters without a
    // fraction, or 20 plus a point and 3, 6 or 9 digits, which makes 24, 27 or 30.
    EXPECT_EQ(ts.size() == 20 || ts.size() == 24 || ts.size() == 27 || ts.size() == 30, true) << ts;
}

TEST(CommandResponseTest, EveryActionTypeHasItsName) {
    EXPECT_EQ(action_type_name(ActionType::MouseClick), "MouseClick");
    EXPECT_EQ(action_type_name(ActionType::KeyboardCombination), "KeyboardCombination");
    EXPECT_EQ(action_type_name(ActionType::SystemActions), "SystemActions");
    EXPECT_EQ(action_type_name(ActionType::Sound), "Sound");
    EXPECT_EQ(button_type_name(ButtonType::Middle), "Middle");
}

}  // namespace
}  // namespace velto::core
