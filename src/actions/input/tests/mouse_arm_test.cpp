/*
 * Checks how mouse actions are converted and what they do when run. The adapter tests call the two
 * conversion functions directly and compare records or single fields, mostly from tables of cases.
 * The run tests use a shared fixture with a fake platform, whose journal lists moves, presses and
 * releases in order. The last of them presses a button without releasing it and ends the run by a
 * stop, by failure and by completion, expecting the button to be up each time.
 */
#include <gtest/gtest.h>

#include "actions/arms.hpp"
#include "actions/input/mouse_arm.hpp"
#include "command_context.hpp"
#include "engine/context.hpp"
#include "engine/editor_runs.hpp"
#include "engine/file_runs.hpp"
#include "engine/program_run.hpp"

namespace velto::actions::input {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;
namespace mouse = velto::input::mouse;

// Leaving repeat out keeps the action's count empty, which the conversions turn into 1.
engine::MacroAction action(std::string type, json parameters, std::optional<std::uint32_t> repeat = std::nullopt) {
    engine::MacroAction a;
    a.id = "a1";
    a.action_type = std::move(type);
    a.parameters = std::move(parameters);
    a.repeat_count = repeat;
    return a;
}

TEST(MouseAdapterTest, EmptyParametersGiveEveryDefault) {
    // Fields not set below keep the record's own initial values. The whole-record comparison
    // therefore also checks that coordinates, offsets and modifiers are left at those values.
    mouse::MouseClickParameters expected;
    expected.button = "left";
    expected.click_phase = "complete";
    expected.click_type = "simple";
    expected.position_mode = "absolute";
    expected.delay_type = "fixed";
    expected.fixed_delay = 100;
    EXPECT_EQ(convert_to_mouse_parameters(action("left_click", json::object())), expected);
    // Only the action's count changes, so a difference here can come from nothing else.
    expected.repeat_count = 4;
    EXPECT_EQ(convert_to_mouse_parameters(action("left_click", json::object(), 4)), expected);
}

TEST(MouseAdapterTest, FieldsAreReadLeniently) {
    // One row checks one field, written as text so that strings, numbers, flags and lists fit in
    // the same table.
    struct Case {
        std::string type;
        json parameters;
        std::string field;
        std::string expected;  // the field as text
    };
    auto field = [](const mouse::MouseClickParameters& p, const std::string& name) -> std::string {
        // An empty optional becomes "none", which keeps it distinct from a value of 0.
        auto opt = [](const std::optional<std::uint32_t>& v) { return v ? std::to_string(*v) : std::string("none"); };
        if (name == "button") return p.button;
        if (name == "click_type") return p.click_type;
        if (name == "click_phase") return p.click_phase;
        if (name == "delay_type") return p.delay_type;
        if (name == "fixed_delay") return opt(p.fixed_delay);
        if (name == "min_delay") return opt(p.min_delay);
        if (name == "x") return std::to_string(p.x);
        // Joins one camelCase and one snake_case offset, so a single row covers both spellings.
        if (name == "offset") return std::to_string(p.random_offset_min_x) + " " + std::to_string(p.random_offset_max_y);
        if (name == "random") return p.enable_random_offset ? "on" : "off";
        if (name == "modifiers") {
            std::string out;
            for (const auto& m : p.modifiers) out += m + ";";
            return out;
        }
        // A mistyped field name yields text that no row expects, so the row fails instead of
        // passing unnoticed.
        return "?";
    };
    // The rows separate absent values from unusable ones. A named click falls back to its implied
    // button or type in both cases, but a scroll with a click_type of 2 gives empty text, and so
    // does a delay_type of 5 for any click. An unusable camelCase value hides a good snake_case
    // one, as with a clickPhase of 1. For x, 4294967306 keeps its low 32 bits, which is 10, while
    // 10.5 and "10" give 0.
    const std::vector<Case> cases = {
        {"right_click", {}, "button", "right"},
        {"right_click", {{"button", "middle"}}, "button", "middle"},
        {"right_click", {{"button", 3}}, "button", "right"},
        {"double_click", {}, "click_type", "double"},
        {"double_click", {{"click_type", "simple"}}, "click_type", "simple"},
        // What the click editor stores: camelCase first, as for the other keys.
        {"left_click", {{"clickType", "double"}}, "click_type", "double"},
        {"left_click", {{"clickType", "double"}, {"click_type", "simple"}}, "click_type", "double"},
        {"scroll", {{"clickType", "double"}}, "click_type", "double"},
        {"left_click", {{"delayType", "random"}}, "delay_type", "random"},
        {"scroll", {}, "button", ""},
        {"scroll", {{"button", "middle"}}, "button", "middle"},
        {"scroll", {}, "click_type", "simple"},
        {"scroll", {{"click_type", 2}}, "click_type", ""},
        {"left_click", {{"clickPhase", 1}, {"click_phase", "down"}}, "click_phase", "complete"},
        {"left_click", {{"click_phase", "down"}}, "click_phase", "down"},
        {"left_click", {{"delay_type", 5}}, "delay_type", ""},
        {"left_click", {{"fixedDelay", -1}}, "fixed_delay", "100"},
        {"left_click", {{"fixed_delay", 40}}, "fixed_delay", "40"},
        {"left_click", {{"minDelay", 2.5}}, "min_delay", "none"},
        {"left_click", {{"min_delay", 7}}, "min_delay", "7"},
        {"left_click", {{"x", 10.5}}, "x", "0"},
        {"left_click", {{"x", "10"}}, "x", "0"},
        {"left_click", {{"x", 4294967306LL}}, "x", "10"},
        {"left_click", {{"x", -3}}, "x", "-3"},
        {"left_click", {{"randomOffsetMinX", -4}, {"random_offset_max_y", 9}}, "offset", "-4 9"},
        {"left_click", {{"enable_random_offset", true}}, "random", "on"},
        {"left_click", {{"enableRandomOffset", "yes"}, {"enable_random_offset", true}}, "random", "off"},
        {"left_click", {{"modifiers", {"ctrl", 1, "alt"}}}, "modifiers", "ctrl;alt;"},
        {"left_click", {{"modifiers", "ctrl"}}, "modifiers", ""},
    };
    for (const Case& c : cases) {
        // An empty pair of braces in a row makes a JSON null, so it is replaced with an empty
        // object before conversion.
        json parameters = c.parameters.is_null() ? json::object() : c.parameters;
        EXPECT_EQ(field(convert_to_mouse_parameters(action(c.type, parameters)), c.field), c.expected)
            << c.type << " " << parameters.dump();
    }
}

TEST(MovementAdapterTest, CoordinatesAreRequiredAndTheRestLenient) {
    // Both coordinates are absent here, and the error names x because x is looked up first.
    auto missing = convert_to_movement_parameters(action("move_mouse", json::object()));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), core::AppError::input_init("Missing required parameter: x").to_string());
    auto no_y = convert_to_movement_parameters(action("move_mouse", {{"x", 1}}));
    ASSERT_FALSE(no_y);
    EXPECT_EQ(no_y.error().to_string(), core::AppError::input_init("Missing required parameter: y").to_string());

    // A float and a text count as present, so the conversion succeeds, and each then reads as 0.
    auto defaults = convert_to_movement_parameters(action("move_mouse", {{"x", 10.5}, {"y", "7"}}, 2));
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->x, 0);
    EXPECT_EQ(defaults->y, 0);
    EXPECT_EQ(defaults->movement_type, "absolute");
    EXPECT_EQ(defaults->animation, "instant");
    EXPECT_EQ(defaults->duration, std::nullopt);
    EXPECT_EQ(defaults->repeat_count, 2u);

    // Coordinates are not part of a row; the loop adds them to each one.
    struct Case {
        json parameters;
        std::string movement_type, animation;
        std::optional<std::uint32_t> duration;
    };
    // A present "animation" is used even when it is not text: 1 gives an empty animation, not
    // "instant". "behavior" counts only when "animation" is absent, so "smooth" beats "human". A
    // duration that is negative or fractional stays empty instead of failing.
    const std::vector<Case> cases = {
        {{{"movementType", 3}, {"movement_type", "relative"}}, "absolute", "instant", std::nullopt},
        {{{"movement_type", "relative"}, {"animation", 1}}, "relative", "", std::nullopt},
        {{{"behavior", "human"}}, "absolute", "human", std::nullopt},
        {{{"animation", "smooth"}, {"behavior", "human"}}, "absolute", "smooth", std::nullopt},
        {{{"duration", -5}}, "absolute", "instant", std::nullopt},
        {{{"duration", 2.5}}, "absolute", "instant", std::nullopt},
        {{{"duration", 250}}, "absolute", "instant", 250},
    };
    for (const Case& c : cases) {
        // The row is const, so a copy receives the coordinates that every movement needs.
        json parameters = c.parameters;
        parameters["x"] = 1;
        parameters["y"] = 2;
        auto p = convert_to_movement_parameters(action("move_mouse", parameters));
        ASSERT_TRUE(p) << parameters.dump();
        EXPECT_EQ(p->movement_type, c.movement_type) << parameters.dump();
        EXPECT_EQ(p->animation, c.animation) << parameters.dump();
        EXPECT_EQ(p->duration, c.duration) << parameters.dump();
    }
}

class MouseArmRunTest : public ::testing::Test {
protected:
    // The tests receive every arm, and may replace one afterwards by attaching their own.
    MouseArmRunTest() { attach_action_arms(ctx.catalogue); }
    velto::test::TestContext ctx;
    platform::fake::InputJournal& journal() { return *ctx.platform.input; }
};

TEST_F(MouseArmRunTest, ADragDropMovesWithoutPressingAndAMissingCoordinateMovesNothing) {
    engine::RunContext context{ctx.catalogue};
    context.platform = &ctx.platform.platform;
    auto moved = ctx.catalogue.dispatch(action("drag_drop", {{"x", 30}, {"y", 40}}), context);
    ASSERT_TRUE(moved) << moved.error().to_string();
    // The single entry is the proof that a drag_drop neither presses nor releases a button.
    EXPECT_EQ(journal().entries(), Strings{"move 30 40"});
    EXPECT_EQ(moved->message, "Linux absolute instant movement to (30, 40) successful");

    auto missing = ctx.catalogue.dispatch(action("move_mouse", {{"y", 40}}), context);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "System Error: Failed to initialize input system: Missing required parameter: x");
    // The journal was not cleared, so a count of 1 means that the failed movement added nothing to
    // the first one.
    EXPECT_EQ(journal().entries().size(), 1u);

    // No button or click type is given, so the message shows the values implied by "double_click".
    // The delay is switched off because the default would be a fixed 100.
    auto clicked = ctx.catalogue.dispatch(action("double_click", {{"x", 1}, {"y", 2}, {"delay_type", "none"}}), context);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->message, "Linux left double click at (1, 2) successful");
}

// Whatever a run still holds when it ends is let go, however it ends.
TEST_F(MouseArmRunTest, ARunThatEndsWhileAButtonIsDownLeavesNothingDown) {
    // The "down" phase presses the button and leaves it pressed, so any release seen later must
    // come from the end of the run.
    const engine::MacroAction down =
        action("left_click", {{"clickPhase", "down"}, {"delay_type", "none"}, {"x", 5}, {"y", 5}});
    // No arm handles this type, so reaching it makes the run fail after the button is already
    // down.
    const engine::MacroAction unknown = action("no_such_action", json::object());

    // Stopped: the next action asks the run to stop, as the page's stop does.
    ctx.catalogue.attach(engine::Arm::Notification, [](const engine::MacroAction&, engine::RunContext& run) {
        // The arm sets the run's stop flag but still answers success, so the run ends because of
        // the stop and not because of a failed action.
        core::request_stop(run.cancel.flag());
        return engine::ActionResult(core::CommandResponse::make_success(core::ActionType::Notification, "stop asked"));
    });
    // The third action must not be reached; if it were, the journal would show a second move and
    // press.
    std::vector<engine::MacroAction> stopping = {down, action("notification", json::object()), down};
    auto services = engine::run_services(ctx.context);
    auto stopped = engine::execute_macro_actions_from_editor(services, stopping, std::string("m1"), std::nullopt);
    // A stopped run is reported as a success, unlike the failing runs below.
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(journal().buttons_down().empty());
    // One move and one press show that the run stopped in time. The release of the held button
    // comes after them, as the last entry.
    EXPECT_EQ(journal().entries(), (Strings{"move 5 5", "press left", "release held", "release left"}));

    // Failed, in the editor's run and in the list run of the page.
    journal().clear();
    // The press succeeds before the unknown action fails, so this path has a button to let go of.
    auto failed = engine::execute_macro_actions_from_editor(services, {down, unknown}, std::nullopt, std::nullopt);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(journal().buttons_down().empty());
    // The same two actions go through the other way of running a list, which has to release the
    // button as well.
    auto listed =
        engine::execute_macro_actions({down, unknown}, engine::SyncRunSetup{ctx.catalogue, &ctx.platform.platform});
    EXPECT_FALSE(listed);
    EXPECT_TRUE(journal().buttons_down().empty());

    // Done: a macro that presses and never releases.
    auto done = engine::execute_macro_actions_from_editor(services, {down}, std::nullopt, std::nullopt);
    EXPECT_TRUE(done);
    EXPECT_TRUE(journal().buttons_down().empty());
    // Entries from the failed runs are still in the journal, so only the last one is compared.
    EXPECT_EQ(journal().entries().back(), "release left");
}

}  // namespace
}  // namespace velto::actions::input
