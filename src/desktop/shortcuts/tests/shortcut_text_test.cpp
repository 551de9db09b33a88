#include <gtest/gtest.h>

#include "desktop/shortcuts/shortcut_text.hpp"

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

}  // namespace
}  // namespace velto::desktop::shortcuts
