/*
 * Checks how a navigation action's JSON is read and what the arm then does on a fake platform. The
 * conversion tests call the converter directly and look at the parsed record. The fixture tests
 * dispatch a whole action through a catalogue with its arms attached, then compare the returned
 * message with the key events, desktop state and pauses the fakes recorded. The fakes live as long
 * as one test, so a later run in the same test sees the state an earlier one left.
 */
#include <gtest/gtest.h>

#include "actions/arms.hpp"
#include "actions/system/navigation_arm.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"
#include "recorded_pauses.hpp"

namespace velto::actions::system {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

TEST(SystemNavigationConversionTest, TheTypeIsRequiredAndTheRestOptional) {
    auto full =
        convert_system_navigation_parameters({{"navigationType", "switchWindow"}, {"direction", "previous"}, {"count", 3}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->navigation_type, "switchWindow");
    EXPECT_EQ(full->direction, "previous");
    EXPECT_EQ(full->count, 3u);

    // A direction that is not text and a negative count are dropped without an error, so the
    // record holds no value for them.
    auto snake = convert_system_navigation_parameters({{"navigation_type", "showDesktop"}, {"direction", 4}, {"count", -2}});
    ASSERT_TRUE(snake);
    EXPECT_EQ(snake->navigation_type, "showDesktop");
    EXPECT_EQ(snake->direction, std::nullopt);
    EXPECT_EQ(snake->count, std::nullopt);
    EXPECT_EQ(convert_system_navigation_parameters({{"navigation_type", "x"}, {"count", 2.0}})->count, std::nullopt);
    // A count wider than 32 bits keeps its low 32 bits: 4294967298 is 2^32 + 2, so it reads as 2.
    EXPECT_EQ(convert_system_navigation_parameters({{"navigation_type", "x"}, {"count", 4294967298LL}})->count, 2u);

    // In the second object the camelCase key is present with a number, and that alone decides: the
    // valid snake_case text beside it is not consulted, so the type counts as missing.
    for (const json& params : {json::object(), json{{"navigationType", 3}, {"navigation_type", "showDesktop"}}}) {
        auto missing = convert_system_navigation_parameters(params);
        ASSERT_FALSE(missing) << params.dump();
        EXPECT_EQ(missing.error().to_string(),
                  core::AppError::input_init("Missing required parameter: navigationType/navigation_type").to_string());
    }
}

class NavigationArmTest : public ::testing::Test {
protected:
    NavigationArmTest() { attach_action_arms(catalogue); }
    engine::ActionResult run(json params) {
        engine::MacroAction a;
        a.id = "n1";
        a.action_type = "system_navigation_category";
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

TEST_F(NavigationArmTest, SwitchWindowWithoutDirectionOrCountSwitchesOnceForward) {
    auto r = run({{"navigationType", "switchWindow"}});
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->message, "Basculé 1 fenêtres vers suivant");
    EXPECT_EQ(r->action, core::ActionType::SystemActions);
    // Both releases come before the first press, so keys already held cannot mix with the switch.
    // Key 0xffe9 then stays down around the single press and release of 0xff09, and is let go
    // last.
    EXPECT_EQ(fake.input->entries(), (Strings{"key up 0xffe9", "key up 0xffe1", "key down 0xffe9", "key down 0xff09",
                                              "key up 0xff09", "key up 0xffe9"}));
    EXPECT_EQ(pacing.pauses, (std::vector<std::uint64_t>{50, 30, 10, 30}));
}

TEST_F(NavigationArmTest, TheDesktopToggleAndTheFailuresOfTheGestures) {
    auto shown = run({{"navigation_type", "showDesktop"}});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->message, "Bureau affiché/masqué");
    EXPECT_TRUE(fake.windows().showing_desktop());

    struct Case {
        json params;
        std::string carried;
    };
    // Type names are matched with their exact case, so "switchwindow" and "ShowDesktop" are
    // unknown.
    const std::vector<Case> cases = {
        {{{"navigationType", "runMenu"}}, "System navigation failed: Impossible d'ouvrir le menu Exécuter"},
        {{{"navigationType", "switchwindow"}}, "System navigation failed: Unknown navigation type"},
        {{{"navigationType", "ShowDesktop"}}, "System navigation failed: Unknown navigation type"},
    };
    for (const Case& c : cases) {
        auto r = run(c.params);
        ASSERT_FALSE(r) << c.params.dump();
        EXPECT_EQ(r.error().to_string(), core::AppError::input_init(c.carried).to_string());
    }
    // From here the fake refuses the toggle. The desktop is still shown from the first run, which
    // is why the state below stays true after the failure.
    fake.windows().set_desktop_toggle(false);
    EXPECT_EQ(run({{"navigationType", "showDesktop"}}).error().to_string(),
              core::AppError::input_init("System navigation failed: Impossible d'afficher le bureau").to_string());
    EXPECT_TRUE(fake.windows().showing_desktop());
    EXPECT_TRUE(fake.input->entries().empty());
}

}  // namespace
}  // namespace velto::actions::system
