/*
 * Checks the mouse commands from the outside, the way a caller reaches them: by name, with JSON
 * arguments, and with a JSON reply or error. The fixture registers the commands in a set of its
 * own and calls them with a test context whose fake platform keeps the input journal. Each test
 * then compares both ends, the JSON that comes back and the calls that reached the pointer, which
 * ties argument parsing, execution and serialisation together.
 */
#include <gtest/gtest.h>

#include "command_context.hpp"
#include "input/mouse/commands.hpp"

namespace velto::input::mouse {
namespace {

using Strings = std::vector<std::string>;

class MouseCommandsTest : public ::testing::Test {
protected:
    // The set is filled in the constructor body, after the members exist, so every test starts
    // with registered commands and a fresh platform.
    MouseCommandsTest() { register_mouse_commands(commands); }

    // Looks the command up by name and runs its entry with the test's context, so a test passes
    // through the same argument reading as a registered call does.
    dispatch::Reply call(std::string_view name, const nlohmann::json& args) {
        const dispatch::Entry* entry = commands.find(name);
        EXPECT_NE(entry, nullptr) << name;
        return entry->call(args, ctx.context);
    }

    dispatch::CommandSet commands;
    velto::test::TestContext ctx;
    platform::fake::InputJournal& journal() { return *ctx.platform.input; }
};

TEST_F(MouseCommandsTest, ThePlainClicksAndTheMoveReachThePointer) {
    struct Case {
        std::string command;
        Strings entries;
        std::string message;
    };
    // "left_click" and "click_at_position" are two names with the same calls and the same message.
    const std::vector<Case> cases = {
        {"left_click", {"move 10 20", "press left", "release left"}, "Linux left click at (10, 20) successful"},
        {"click_at_position", {"move 10 20", "press left", "release left"}, "Linux left click at (10, 20) successful"},
        {"right_click", {"move 10 20", "press right", "release right"}, "Linux right click at (10, 20) successful"},
        {"middle_click", {"move 10 20", "press middle", "release middle"}, "Linux middle click at (10, 20) successful"},
        {"move_mouse_to", {"move 10 20"}, "Linux mouse movement to (10, 20) successful"},
    };
    for (const Case& c : cases) {
        journal().clear();
        auto reply = call(c.command, {{"x", 10}, {"y", 20}});
        ASSERT_TRUE(reply) << c.command << ": " << reply.error().dump();
        EXPECT_EQ(journal().entries(), c.entries) << c.command;
        EXPECT_EQ((*reply)["message"], c.message);
        EXPECT_EQ((*reply)["success"], true);
    }
}

TEST_F(MouseCommandsTest, ArgumentErrorsAndFailuresReachThePageUnchanged) {
    auto missing = call("left_click", {{"y", 20}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "invalid args `x` for command `left_click`: command left_click missing required key x");
    // Arguments are read before anything is sent, so a missing one leaves the journal empty.
    EXPECT_TRUE(journal().entries().empty());

    // For a record argument the error names the argument and then the first missing field in
    // reading order: button is there, so it is click_phase.
    auto record = call("execute_mouse_click", {{"parameters", {{"button", "left"}}}});
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error(), "invalid args `parameters` for command `execute_mouse_click`: missing field `click_phase`");

    // Call 0 is the move and call 1 the press, so the click fails with the pointer already moved.
    // The error arrives as a structured object, not as text like the argument errors above.
    journal().fail_call(1, "the display is gone");
    auto failed = call("right_click", {{"x", 1}, {"y", 2}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().dump(), R"({"Input":{"Mouse":{"reason":"the display is gone","x":1,"y":2}}})");
    EXPECT_TRUE(journal().buttons_down().empty());
}

TEST_F(MouseCommandsTest, TheRecordCommandsAndThePosition) {
    const nlohmann::json click = {{"button", "right"},
                                  {"click_phase", "down"},
                                  {"click_type", "simple"},
                                  {"position_mode", "absolute"},
                                  {"delay_type", "none"},
                                  {"x", 4},
                                  {"y", 5},
                                  {"enable_random_offset", false},
                                  {"random_offset_min_x", 0},
                                  {"random_offset_max_x", 0},
                                  {"random_offset_min_y", 0},
                                  {"random_offset_max_y", 0},
                                  {"modifiers", nlohmann::json::array()},
                                  {"repeat_count", 1}};
    auto clicked = call("execute_mouse_click", {{"parameters", click}});
    ASSERT_TRUE(clicked) << clicked.error().dump();
    EXPECT_EQ((*clicked)["message"], "Linux right press at (4, 5) successful");
    EXPECT_EQ((*clicked)["metadata"].dump(), R"({"Mouse":{"x":4,"y":5,"button":"Right"}})");
    // The "down" phase ends with the press, so no release may follow.
    EXPECT_EQ(journal().entries(), (Strings{"move 4 5", "press right"}));

    // The record is given in its positional form, with null for the duration. It starts where the
    // click left the pointer, so (4, 5) plus (6, 0) gives (10, 5), which the position query below
    // reads back.
    auto moved = call("execute_mouse_movement",
                      {{"parameters", nlohmann::json::array({"relative", "instant", nullptr, 6, 0, false, 0, 0, 0, 0, 1})}});
    ASSERT_TRUE(moved) << moved.error().dump();
    EXPECT_EQ((*moved)["message"], "Linux relative instant movement to (10, 5) successful");

    auto position = call("get_current_mouse_position", nlohmann::json::object());
    ASSERT_TRUE(position);
    EXPECT_EQ(position->dump(), R"({"x":10,"y":5})");
}

}  // namespace
}  // namespace velto::input::mouse
