/*
 * Drives the registered command from JSON parameters to JSON reply, against fake windows and a
 * pause that only adds up milliseconds. The fixture registers the command and adds two windows;
 * each test then sends a record through `call` and checks the reply together with the state of the
 * fake. Malformed records come back as plain text, while failures of the action itself come back
 * as an object with a message and a category.
 */
#include <gtest/gtest.h>

#include "command_context.hpp"
#include "system/windows/commands.hpp"

namespace velto::system::windows {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Builds a complete valid record and lays the overrides on top, so a case names just what it
// changes. With `{}` the overrides are a null value, which iterates zero times.
json params(json overrides) {
    json p = {{"category", "layers"},          {"action_type", "bringToFront"},
              {"hwnd", "0x00400007"},          {"pid", 4242},
              {"process_name", "editor"},      {"window_title", "Notes"},
              {"enable_random_offset", false}, {"random_offset_min_x", 0},
              {"random_offset_max_x", 0},      {"random_offset_min_y", 0},
              {"random_offset_max_y", 0}};
    for (auto& [k, v] : overrides.items()) p[k] = v;
    return p;
}

class WindowCommandsTest : public ::testing::Test {
protected:
    WindowCommandsTest() {
        // Pauses are summed instead of slept. The second member can stay `{}` because the records
        // sent here leave the random offset off, so no draw is needed.
        register_windows_commands(commands, Timing{[this](std::uint32_t ms) { paused += ms; }, {}});
        ctx.platform.windows().add(0x00400007, {100, 100, 800, 600});
        ctx.platform.windows().add(0x00400009, {0, 0, 10, 10});
    }
    dispatch::Reply call(const json& p) {
        // The record is nested under "params", the argument name that also appears in the refusal
        // texts. The lookup result is dereferenced unchecked, so the command must have been
        // registered by the constructor.
        return commands.find("execute_system_action")->call({{"params", p}}, ctx.context);
    }

    dispatch::CommandSet commands;
    velto::test::TestContext ctx;
    std::uint32_t paused = 0;
};

// The page's own call: bring a recording target to the front.
TEST_F(WindowCommandsTest, ThePagesBringToFrontRaisesTheWindowAndAnswersTheResultRecord) {
    auto reply = call(params({}));
    ASSERT_TRUE(reply) << reply.error().dump();
    // Comparing the dumped text, not the parsed value, also pins the order of the keys.
    EXPECT_EQ(reply->dump(),
              R"({"success":true,"message":"Window brought to front successfully","action_performed":"Brought to front"})");
    EXPECT_EQ(ctx.platform.windows().stacking().back(), 0x00400007u);
    EXPECT_EQ(ctx.platform.windows().active(), 0x00400007u);
    EXPECT_EQ(paused, 50u);
}

TEST_F(WindowCommandsTest, TheRecordReadsAsAnArrayOfItsFifteenValues) {
    // The elements are not all key-value pairs, so this list becomes a JSON array. Nulls stand for
    // absent optional fields, and the last five values are the required offset fields.
    json array = {"positioning", "move", "absolute", nullptr, 12, -4, "0x00400007", nullptr, nullptr,
                  nullptr,       false,  0,          0,       0,  0};
    auto reply = call(array);
    ASSERT_TRUE(reply) << reply.error().dump();
    EXPECT_EQ((*reply)["message"], "Window moved to (12, -4)");
    // A move changes the corner only: the frame goes from (100, 100) to (12, -4) and stays 800 by
    // 600.
    EXPECT_EQ(ctx.platform.windows().window(0x00400007)->frame, (platform::WindowRect{12, -4, 800, 600}));
}

TEST_F(WindowCommandsTest, BadRecordsAreRefusedBeforeAnyWindowIsTouched) {
    struct Case {
        json p;
        std::string detail;
    };
    json no_flag = params({});
    no_flag.erase("enable_random_offset");
    // Numbers are not coerced: 1.5 is not truncated for `x`, and -1 does not wrap round for `pid`.
    // An array must have its full length, even when the missing tail would be optional fields.
    const std::vector<Case> cases = {
        {no_flag, "missing field `enable_random_offset`"},
        {params({{"x", 1.5}}), "invalid type: floating point `1.5`, expected i32"},
        {params({{"pid", -1}}), "invalid value: integer `-1`, expected u32"},
        {json::array({"size", "maximize"}), "invalid length 2, expected struct SystemActionParameters with 15 elements"},
        {"size", "invalid type: string \"size\", expected struct SystemActionParameters"},
    };
    for (const Case& c : cases) {
        auto reply = call(c.p);
        ASSERT_FALSE(reply) << c.p.dump();
        // The dispatch layer's own wording, as a text.
        EXPECT_EQ(reply.error(), "invalid args `params` for command `execute_system_action`: " + c.detail);
    }
    EXPECT_TRUE(ctx.platform.windows().journal().empty());
}

TEST_F(WindowCommandsTest, FailuresBecomeCommandErrorsClassifiedByTheirWording) {
    struct Case {
        json p;
        std::string message;
    };
    // These records decode well and fail later, in the action. A null `hwnd` counts as absent,
    // "Size" shows that categories are case-sensitive, and 0x1 parses but names no window here.
    const std::vector<Case> cases = {
        {params({{"category", "Size"}}), "Unknown action category"},
        {params({{"category", "size"}, {"action_type", "grow"}}), "Unknown size action"},
        {params({{"hwnd", nullptr}}), "HWND is required"},
        {params({{"hwnd", "0x+"}}), "Invalid HWND format"},
        {params({{"action_type", "sendToBack"}, {"hwnd", "0x1"}}), "Failed to sent to back window"},
    };
    for (const Case& c : cases) {
        auto reply = call(c.p);
        ASSERT_FALSE(reply) << c.p.dump();
        EXPECT_EQ(reply.error()["message"], c.message);
        // The expected category is computed from the message by the same classifier, so the test
        // holds the link between wording and category, not a fixed category.
        EXPECT_EQ(reply.error()["category"], core::category_name(core::classify_by_message(c.message))) << c.message;
    }
    EXPECT_EQ(ctx.platform.windows().window(0x00400007)->frame, (platform::WindowRect{100, 100, 800, 600}));
}

}  // namespace
}  // namespace velto::system::windows
