// Which keys of a combination are held now, read from the keyboard's state.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "input/keyboard/held_keys.hpp"
#include "platform/fake/fake_hotkeys.hpp"

namespace velto::input::keyboard {
namespace {

TEST(KeyPartsTest, KeyPartsAreTrimmedAndLowerCased) {
    EXPECT_EQ(shortcut_key_parts(" Ctrl + Shift +A"), (std::vector<std::string>{"ctrl", "shift", "a"}));
    // An empty text gives one empty part, not an empty list, which is why the pressed test answers
    // false for it.
    EXPECT_EQ(shortcut_key_parts(""), (std::vector<std::string>{""}));
    EXPECT_EQ(shortcut_key_parts("a++b"), (std::vector<std::string>{"a", "", "b"}));
}

class HeldKeysTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so keys held in one are not held in the next.
    platform::fake::FakeHotKeys keys;
};

TEST_F(HeldKeysTest, ACombinationIsPressedOnlyWhileEveryKeyItNamesIsDown) {
    // Either side satisfies "ctrl": the right Control counts here just as the left Shift does for
    // "shift".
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
    // These keys stay down for the whole table, so "space" and "ctrl+" are false because of the
    // text, not because a key is up. "f" is the exception: it names the letter key, which is not
    // held.
    for (platform::KeySym k : {XK_Control_L, XK_Alt_L, XK_space, XK_1, XK_F12, XK_F1}) keys.hold(k);
    const struct {
        const char* text;
        bool pressed;
    } cases[] = {
        {"ctrl", true}, {"alt+1", true},  {"f12", true},          {"F01", true},     {"control", false},
        {"", false},    {"ctrl+", false}, {"space", false},       {"digit1", false}, {"f13", false},
        {"f", false},   {"cmd", false},   {"ctrl+\u00e9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_key_combination_pressed(keys, c.text), c.pressed) << c.text;
}

// The release watch passes over digits and unknown parts: a combination of such keys only
// counts as let go at once.
TEST_F(HeldKeysTest, TheReleaseWatchSeesLettersModifiersAndFunctionKeysOnly) {
    for (platform::KeySym k : {XK_space, XK_1}) keys.hold(k);
    EXPECT_FALSE(any_watched_key_held(keys, "Space"));
    // Digit1 is passed over and Control is watched but up, so the held XK_1 does not count.
    EXPECT_FALSE(any_watched_key_held(keys, "Ctrl+Digit1"));
    keys.hold(XK_Control_L);
    EXPECT_TRUE(any_watched_key_held(keys, "Ctrl+Digit1"));
    keys.hold(XK_F9);
    EXPECT_TRUE(any_watched_key_held(keys, "F9"));
    keys.hold(XK_k);
    // Parts are tried in order: Shift is up, then Control, still held from above, gives true.
    EXPECT_TRUE(any_watched_key_held(keys, "Shift+Ctrl+K"));
}

}  // namespace
}  // namespace velto::input::keyboard
