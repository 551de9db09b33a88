/*
 * Checks the gestures and their command on a test platform that records key events and window
 * state. Some tests call the gesture functions directly with `hands`, others go through the
 * registered command with `call`; both routes reach the same platform and the same list of pauses.
 * Events and pauses pile up during a test, so the recorded keys are cleared wherever a later
 * comparison must see only what follows.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "command_context.hpp"
#include "system/navigation/commands.hpp"

namespace velto::system::navigation {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so the recorded keys and pauses start empty.
class NavigationTest : public ::testing::Test {
protected:
    NavigationTest() {
        // The command keeps its own Timing, apart from the one in `hands`. Both append to `pauses`
        // instead of sleeping, so the tests can compare the exact waits without spending the time.
        register_navigation_commands(commands, Timing{[this](std::uint32_t ms) { pauses.push_back(ms); }, {}});
        hands.windows = ctx.platform.platform.windows.get();
        hands.keyboard = ctx.platform.platform.keyboard.get();
        hands.timing.pause = [this](std::uint32_t ms) { pauses.push_back(ms); };
    }
    // Wraps the record under "params", the argument name that the reading errors quote. The record
    // may be an object or an array.
    dispatch::Reply call(const json& p) {
        return commands.find("execute_system_navigation")->call({{"params", p}}, ctx.context);
    }
    Strings keys() const { return ctx.platform.input->entries(); }

    dispatch::CommandSet commands;
    velto::test::TestContext ctx;
    NavigationHands hands;
    std::vector<std::uint32_t> pauses;
};

// The recorder writes X11 key symbols in hexadecimal: 0xffe9 is XK_Alt_L, 0xffe1 is XK_Shift_L and
// 0xff09 is XK_Tab.
const std::string kAltDown = "key down 0xffe9", kAltUp = "key up 0xffe9";
const std::string kShiftDown = "key down 0xffe1", kShiftUp = "key up 0xffe1";
const std::string kTabDown = "key down 0xff09", kTabUp = "key up 0xff09";

TEST_F(NavigationTest, SwitchingForwardPressesTabWhileAltIsHeldWithTheFixedPauses) {
    auto r = execute_switch_window("next", 3, hands);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (SystemNavigationResult{true, "Basculé 3 fenêtres vers suivant", "Alt+Tab suivant"}));
    EXPECT_EQ(keys(), (Strings{kAltUp, kShiftUp, kAltDown, kTabDown, kTabUp, kTabDown, kTabUp, kTabDown, kTabUp, kAltUp}));
    // In order: 50 after the initial releases, 30 after Alt goes down, 10 for each held Tab with
    // 150 between two of them, and 30 before Alt is let go.
    EXPECT_EQ(pauses, (std::vector<std::uint32_t>{50, 30, 10, 150, 10, 150, 10, 30}));
    EXPECT_TRUE(ctx.platform.input->keys_down().empty());
}

TEST_F(NavigationTest, OnlyTheExactWordPreviousWalksBackwards) {
    auto back = execute_switch_window("previous", 1, hands);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (SystemNavigationResult{true, "Basculé 1 fenêtres vers précédent", "Alt+Tab précédent"}));
    EXPECT_EQ(keys(), (Strings{kAltUp, kShiftUp, kAltDown, kShiftDown, kTabDown, kTabUp, kShiftUp, kAltUp}));
    // Walking backwards adds two pauses of 30, one after Shift goes down and one after it comes
    // up.
    EXPECT_EQ(pauses, (std::vector<std::uint32_t>{50, 30, 30, 10, 30, 30}));

    ctx.platform.input->clear();
    auto capital = execute_switch_window("Previous", 1, hands);
    EXPECT_EQ(capital->message, "Basculé 1 fenêtres vers suivant");
    EXPECT_EQ(keys(), (Strings{kAltUp, kShiftUp, kAltDown, kTabDown, kTabUp, kAltUp}));
}

TEST_F(NavigationTest, ACountOfZeroPressesOnlyTheModifiers) {
    auto r = execute_switch_window("previous", 0, hands);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, "Basculé 0 fenêtres vers précédent");
    // The Tab loop does not run, yet Alt and Shift are pressed and released as for any other
    // count.
    EXPECT_EQ(keys(), (Strings{kAltUp, kShiftUp, kAltDown, kShiftDown, kShiftUp, kAltUp}));
}

// A modifier the user holds is let go first, and nothing is left down afterwards.
TEST_F(NavigationTest, HeldModifiersAreReleasedBeforeSwitching) {
    ASSERT_TRUE(ctx.platform.platform.keyboard->press(XK_Alt_L));
    ASSERT_TRUE(ctx.platform.platform.keyboard->press(XK_Shift_L));
    // Drops the two presses made for the setup from the record, so the first entry compared below
    // is the gesture's own.
    ctx.platform.input->clear();
    ASSERT_TRUE(execute_switch_window("next", 1, hands));
    EXPECT_EQ(keys().front(), kAltUp);
    EXPECT_TRUE(ctx.platform.input->keys_down().empty());
}

TEST_F(NavigationTest, TheDesktopToggleGoesThroughTheWindowManagerAndFailsWithoutOne) {
    auto shown = execute_show_desktop(hands);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, (SystemNavigationResult{true, "Bureau affiché/masqué", "System API"}));
    EXPECT_TRUE(ctx.platform.windows().showing_desktop());
    // The same call switches the mode back off, since the gesture is a toggle and keeps no state
    // itself.
    ASSERT_TRUE(execute_show_desktop(hands));
    EXPECT_FALSE(ctx.platform.windows().showing_desktop());

    // The backend is still there but now refuses the toggle; further down it is missing
    // altogether. The caller sees the same text in both cases.
    ctx.platform.windows().set_desktop_toggle(false);
    EXPECT_EQ(execute_show_desktop(hands).error(), "Impossible d'afficher le bureau");
    hands.windows = nullptr;
    EXPECT_EQ(execute_show_desktop(hands).error(), "Impossible d'afficher le bureau");
    EXPECT_EQ(execute_run_menu().error(), "Impossible d'ouvrir le menu Exécuter");
}

TEST_F(NavigationTest, TheCommandChoosesByTheExactTypeAndDefaultsToOneSwitchForward) {
    auto once = call({{"navigation_type", "switchWindow"}});
    ASSERT_TRUE(once) << once.error().dump();
    EXPECT_EQ(once->dump(),
              R"({"success":true,"message":"Basculé 1 fenêtres vers suivant","action_performed":"Alt+Tab suivant"})");
    // An absent count means one Tab, so the pause of 150 between presses does not occur.
    EXPECT_EQ(pauses, (std::vector<std::uint32_t>{50, 30, 10, 30}));

    auto array = call(json::array({"switchWindow", "previous", 2}));
    ASSERT_TRUE(array) << array.error().dump();
    EXPECT_EQ((*array)["message"], "Basculé 2 fenêtres vers précédent");

    // Without this, the keys of the two successful calls above would break the check for no keys
    // after the failures.
    ctx.platform.input->clear();
    struct Case {
        json p;
        std::string message;
    };
    // The first two cases are read correctly and fail in the gesture code. The other three fail
    // while the parameters are read: a camelCase key does not count as the field, -1 does not fit
    // an unsigned count, and an array needs all 3 values.
    const std::vector<Case> failures = {
        {{{"navigation_type", "switchwindow"}}, "Unknown navigation type"},
        {{{"navigation_type", "runMenu"}}, "Impossible d'ouvrir le menu Exécuter"},
        {{{"navigationType", "showDesktop"}},
         "invalid args `params` for command `execute_system_navigation`: missing field `navigation_type`"},
        {{{"navigation_type", "switchWindow"}, {"count", -1}},
         "invalid args `params` for command `execute_system_navigation`: invalid value: integer `-1`, expected u32"},
        {json::array({"showDesktop"}),
         "invalid args `params` for command `execute_system_navigation`: invalid length 1, expected struct "
         "SystemNavigationParameters with 3 elements"},
    };
    for (const Case& c : failures) {
        auto r = call(c.p);
        ASSERT_FALSE(r) << c.p.dump();
        // Reading failures are the dispatch layer's texts; the gestures' are command errors.
        EXPECT_EQ(r.error().is_string() ? r.error() : r.error()["message"], c.message);
    }
    // Two of the failing records name showDesktop and one switchWindow, so this shows that a
    // record that cannot be read starts no gesture.
    EXPECT_TRUE(keys().empty());
    EXPECT_FALSE(ctx.platform.windows().showing_desktop());

    // An explicit null is accepted for the optional fields, just as if they were absent.
    auto shown = call({{"navigation_type", "showDesktop"}, {"direction", nullptr}, {"count", nullptr}});
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["action_performed"], "System API");
}

}  // namespace
}  // namespace velto::system::navigation
