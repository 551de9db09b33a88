#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "desktop/shortcuts/key_combination.hpp"
#include "desktop/shortcuts/shortcut_text.hpp"
#include "platform/fake/fake_hotkeys.hpp"

namespace velto::desktop::shortcuts {
namespace {

TEST(ShortcutTextTest, NormalFormOfEachPart) {
    const struct {
        const char* text;
        const char* normal;
    } cases[] = {
        {"shift+control+KeyK", "Shift+Ctrl+K"},
        {"F9", "F9"},
        {"f12", "F12"},
        {"control+Digit1", "Ctrl+Digit1"},
        {"alt+meta+cmd+Keya", "Alt+Cmd+Cmd+A"},
        {"ctrl+super+KeyZ", "ctrl+super+Z"},  // "ctrl" and "super" stay as written
        {"Ctrl++K", "Ctrl++K"},               // empty parts are kept
        {"", ""},
        {"fx", "fx"},
        {"Key", "Key"},
        {" shift", " shift"},  // not trimmed
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_shortcut_format(c.text), c.normal) << c.text;
}

// Every text of one combination, and the pressed hot key's rendering, meet under one key.
TEST(ShortcutTextTest, TextsOfOneCombinationShareItsKey) {
    EXPECT_EQ(combination_key("Ctrl+Shift+K"), "Shift+Ctrl+K");
    EXPECT_EQ(combination_key("Shift+Ctrl+K"), "Shift+Ctrl+K");
    EXPECT_EQ(combination_key("shift+control+KeyK"), "Shift+Ctrl+K");
    EXPECT_EQ(combination_key("Ctrl+1"), "Ctrl+Digit1");
    EXPECT_EQ(combination_key("Cmd+K"), combination_key("Super+K"));
    EXPECT_EQ(combination_key("Ctrl+ENTER"), normalize_shortcut_format("control+Enter"));
    EXPECT_EQ(combination_key("F1"), "F1");
    // Unparsable texts (add_shortcut_target takes any) are their own key.
    EXPECT_EQ(combination_key("Ctrl+\u2191"), "Ctrl+\u2191");
}

TEST(ShortcutTextTest, KeyPartsAreTrimmedAndLowerCased) {
    EXPECT_EQ(shortcut_key_parts(" Ctrl + Shift +A"), (std::vector<std::string>{"ctrl", "shift", "a"}));
    EXPECT_EQ(shortcut_key_parts(""), (std::vector<std::string>{""}));
    EXPECT_EQ(shortcut_key_parts("a++b"), (std::vector<std::string>{"a", "", "b"}));
}

class HeldKeysTest : public ::testing::Test {
protected:
    platform::fake::FakeHotKeys keys;
};

TEST_F(HeldKeysTest, ACombinationIsPressedOnlyWhileEveryKeyItNamesIsDown) {
    keys.hold(XK_Control_R);
    keys.hold(XK_Shift_L);
    EXPECT_FALSE(is_key_combination_pressed(keys, "ctrl+shift+a"));
    keys.hold(XK_a);
    EXPECT_TRUE(is_key_combination_pressed(keys, "ctrl+shift+a"));
    EXPECT_TRUE(is_key_combination_pressed(keys, " CTRL + Shift + A "));
    keys.let_go(XK_Shift_L);
    EXPECT_FALSE(is_key_combination_pressed(keys, "ctrl+shift+a"));
}

TEST_F(HeldKeysTest, PartsThatNameNoKeyAnswerFalse) {
    for (platform::KeySym k : {XK_Control_L, XK_Alt_L, XK_space, XK_1, XK_F12, XK_F1}) keys.hold(k);
    const struct {
        const char* text;
        bool pressed;
    } cases[] = {
        {"ctrl", true},        {"alt+1", true},       {"f12", true},     {"F01", true},
        {"control", false},    {"", false},           {"ctrl+", false},  {"space", false},
        {"digit1", false},     {"f13", false},        {"f", false},      {"cmd", false},
        {"ctrl+\u00e9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_key_combination_pressed(keys, c.text), c.pressed) << c.text;
}

// The release watch passes over digits and unknown parts: a combination of such keys only
// counts as let go at once.
TEST_F(HeldKeysTest, TheReleaseWatchSeesLettersModifiersAndFunctionKeysOnly) {
    for (platform::KeySym k : {XK_space, XK_1}) keys.hold(k);
    EXPECT_FALSE(any_watched_key_held(keys, "Space"));
    EXPECT_FALSE(any_watched_key_held(keys, "Ctrl+Digit1"));
    keys.hold(XK_Control_L);
    EXPECT_TRUE(any_watched_key_held(keys, "Ctrl+Digit1"));
    keys.hold(XK_F9);
    EXPECT_TRUE(any_watched_key_held(keys, "F9"));
    keys.hold(XK_k);
    EXPECT_TRUE(any_watched_key_held(keys, "Shift+Ctrl+K"));
}

}  // namespace
}  // namespace velto::desktop::shortcuts
