/*
 * Covers the window arm in two layers. The conversion tests feed JSON to the converter and inspect
 * defaults, lenient values and the one failure. The fixture tests dispatch a complete action
 * against a fake desktop holding a single window, then check the answer together with that
 * window's frame and the recorded pauses.
 */
#include <gtest/gtest.h>

#include "actions/arms.hpp"
#include "actions/system/window_arm.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"
#include "recorded_pauses.hpp"

namespace velto::actions::system {
namespace {

using nlohmann::json;
namespace windows = velto::system::windows;

TEST(SystemActionsConversionTest, DefaultsFollowTheCategoryAndTheFinalActionType) {
    struct Case {
        json params;
        std::string action_type;
        std::optional<std::string> movement_type;
    };
    // The action type defaults by category, while the movement type defaults by the action type
    // finally chosen. So "layers" with an explicit "move" gets "absolute", and "positioning" with
    // "anchor" gets none. A camelCase key of the wrong kind hides its snake_case twin, and the
    // default applies: actionType 5 yields "bringToFront", not "sendToBack".
    const std::vector<Case> cases = {
        {{{"category", "layers"}}, "bringToFront", std::nullopt},
        {{{"category", "size"}}, "maximize", std::nullopt},
        {{{"category", "positioning"}}, "move", "absolute"},
        {{{"category", "volume"}}, "maximize", std::nullopt},
        {{{"category", "layers"}, {"actionType", 5}, {"action_type", "sendToBack"}}, "bringToFront", std::nullopt},
        {{{"category", "layers"}, {"action_type", "sendToBack"}}, "sendToBack", std::nullopt},
        {{{"category", "layers"}, {"action_type", "move"}}, "move", "absolute"},
        {{{"category", "positioning"}, {"movementType", "relative"}}, "move", "relative"},
        {{{"category", "positioning"}, {"action_type", "anchor"}}, "anchor", std::nullopt},
        {{{"category", "positioning"}, {"movementType", 1}, {"movement_type", "relative"}}, "move", "absolute"},
    };
    for (const Case& c : cases) {
        auto p = convert_system_actions_parameters(c.params);
        ASSERT_TRUE(p) << c.params.dump();
        EXPECT_EQ(p->action_type, c.action_type) << c.params.dump();
        EXPECT_EQ(p->movement_type, c.movement_type) << c.params.dump();
    }
}

TEST(SystemActionsConversionTest, NumbersFlagsAndTextsAreReadLeniently) {
    struct Case {
        json params;
        std::optional<std::int32_t> x;
        std::optional<std::uint32_t> pid;
        bool random;
        std::int32_t min_x;
    };
    // Integers wider than 32 bits keep their low 32 bits: 4294967306 is 2^32 + 10 and reads as 10,
    // and 4294967297 reads as 1. Fractions, numbers in quotes and a negative pid give no value. An
    // unreadable flag is false and an unreadable offset bound is 0, even when the snake_case key
    // holds a good value.
    const std::vector<Case> cases = {
        {{{"x", 12.5}}, std::nullopt, std::nullopt, false, 0},
        {{{"x", -20}}, -20, std::nullopt, false, 0},
        {{{"x", "5"}}, std::nullopt, std::nullopt, false, 0},
        {{{"x", 4294967306LL}}, 10, std::nullopt, false, 0},
        {{{"pid", -1}}, std::nullopt, std::nullopt, false, 0},
        {{{"pid", 4294967297LL}}, std::nullopt, 1, false, 0},
        {{{"enableRandomOffset", "yes"}, {"enable_random_offset", true}}, std::nullopt, std::nullopt, false, 0},
        {{{"enable_random_offset", true}}, std::nullopt, std::nullopt, true, 0},
        {{{"randomOffsetMinX", -4}}, std::nullopt, std::nullopt, false, -4},
        {{{"randomOffsetMinX", 2.0}, {"random_offset_min_x", 7}}, std::nullopt, std::nullopt, false, 0},
        {{{"random_offset_min_x", 7}}, std::nullopt, std::nullopt, false, 7},
    };
    for (const Case& c : cases) {
        // The cases are const and leave out the category, which the converter requires, so it is
        // added to a copy.
        json params = c.params;
        params["category"] = "positioning";
        auto p = convert_system_actions_parameters(params);
        ASSERT_TRUE(p) << params.dump();
        EXPECT_EQ(p->x, c.x) << params.dump();
        EXPECT_EQ(p->pid, c.pid) << params.dump();
        EXPECT_EQ(p->enable_random_offset, c.random) << params.dump();
        EXPECT_EQ(p->random_offset_min_x, c.min_x) << params.dump();
    }

    // The handle is kept as the text given; conversion neither parses nor rejects "0X+1a". The
    // numeric processName hides process_name, so no process name is read.
    auto texts = convert_system_actions_parameters({{"category", "layers"},
                                                    {"hwnd", "0X+1a"},
                                                    {"processName", 3},
                                                    {"process_name", "editor"},
                                                    {"window_title", "Notes"},
                                                    {"anchor_position", "top"}});
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->hwnd, "0X+1a");
    EXPECT_EQ(texts->process_name, std::nullopt);
    EXPECT_EQ(texts->window_title, "Notes");
    EXPECT_EQ(texts->anchor_position, "top");
}

// Keys are matched with their exact case, so "Category" does not count as the category.
TEST(SystemActionsConversionTest, ACategoryThatIsNotTextIsMissing) {
    for (const json& params : {json::object(), json{{"category", 1}}, json{{"Category", "size"}}}) {
        auto p = convert_system_actions_parameters(params);
        ASSERT_FALSE(p) << params.dump();
        EXPECT_EQ(p.error().to_string(), core::AppError::input_init("Missing required parameter: category").to_string());
    }
}

class WindowArmTest : public ::testing::Test {
protected:
    WindowArmTest() {
        attach_action_arms(catalogue);
        // The handle 0x00400007 is the one the tests pass as "0x400007". The journal is cleared
        // afterwards so that it holds nothing from this setup.
        fake.windows().add(0x00400007, {100, 100, 800, 600});
        fake.windows().clear_journal();
    }
    engine::ActionResult run(json params) {
        engine::MacroAction a;
        a.id = "w1";
        a.action_type = "window_actions_category";
        a.parameters = std::move(params);
        engine::RunContext context{catalogue};
        context.platform = &fake.platform;
        context.pacing = &pacing;
        return catalogue.dispatch(a, context);
    }
    engine::Catalogue catalogue;
    platform::fake::FakePlatform fake;
    test::RecordedPauses pacing;
};

TEST_F(WindowArmTest, ASuccessAnswersTheOperationsMessageAsASystemAction) {
    // A relative move adds to the current position: 100 + 10 is 110 and 100 - 20 is 80, with the
    // size left at 800 by 600.
    auto moved =
        run({{"category", "positioning"}, {"x", 10}, {"y", -20}, {"movementType", "relative"}, {"hwnd", "0x400007"}});
    ASSERT_TRUE(moved) << moved.error().to_string();
    EXPECT_TRUE(moved->success);
    EXPECT_EQ(moved->message, "Window moved to (110, 80)");
    EXPECT_EQ(moved->action, core::ActionType::SystemActions);
    EXPECT_EQ(moved->metadata, std::nullopt);
    EXPECT_EQ(fake.windows().window(0x00400007)->frame, (platform::WindowRect{110, 80, 800, 600}));
    // The settle pause is the run's.
    EXPECT_EQ(pacing.pauses, std::vector<std::uint64_t>{50});
}

TEST_F(WindowArmTest, FailuresCarryTheArmsTextAndChangeNothing) {
    struct Case {
        json params;
        std::string carried;
    };
    // "Size" with a capital is read without complaint and refused only when the action runs. The
    // last case fails earlier, in the conversion, so its text lacks the "System action failed: "
    // prefix that the arm puts before the operation's own errors.
    const std::vector<Case> cases = {
        {{{"category", "Size"}, {"hwnd", "0x400007"}}, "System action failed: Unknown action category"},
        {{{"category", "positioning"}, {"action_type", "anchor"}, {"anchorPosition", "center"}, {"hwnd", "0x400007"}},
         "System action failed: Unknown anchor position"},
        {{{"category", "positioning"}, {"hwnd", "0x400007"}}, "System action failed: X coordinate is required"},
        {{{"category", "layers"}}, "System action failed: HWND is required"},
        {{{"actionType", "maximize"}}, "Missing required parameter: category"},
    };
    for (const Case& c : cases) {
        auto r = run(c.params);
        ASSERT_FALSE(r) << c.params.dump();
        EXPECT_EQ(r.error().to_string(), core::AppError::input_init(c.carried).to_string()) << c.params.dump();
    }
    // One check after the loop is enough, because all the cases ran against the same window and
    // any change would still show in its frame.
    EXPECT_EQ(fake.windows().window(0x00400007)->frame, (platform::WindowRect{100, 100, 800, 600}));
}

}  // namespace
}  // namespace velto::actions::system
