/*
 * Parses shortcut texts into a hot key or an error and renders the key back to a single canonical
 * text. The tables hold independent rows, and a trace of the input text names the row that fails.
 * Refusals are compared with the full error string, so a change of wording fails here as well as a
 * change of rule. The last test covers a separate step, from a code name to an X11 keysym.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>

#include "platform/hotkeys.hpp"

namespace velto::platform {
namespace {

// Every form the page writes, and the same combinations in other orders and cases, parse to
// one hot key whose text is the listener's rendering.
TEST(HotKeyTextTest, ShortcutTextsParseToTheirRendering) {
    // Modifiers are rendered in the fixed order shift, control, alt, super, so
    // "Ctrl+Alt+Shift+Super+A" gives "shift+control+alt+super+KeyA". A repeated modifier counts
    // once, and blanks around the parts are dropped.
    const struct {
        const char* text;
        const char* rendered;
    } cases[] = {
        {"Ctrl+Shift+K", "shift+control+KeyK"},
        {"Shift+Ctrl+K", "shift+control+KeyK"},
        {"shift+control+KeyK", "shift+control+KeyK"},
        {"Alt+F4", "alt+F4"},
        {"F1", "F1"},
        {"f9", "F9"},
        {"F24", "F24"},
        {"Ctrl+1", "control+Digit1"},
        {"control+Digit1", "control+Digit1"},
        {"Cmd+K", "super+KeyK"},
        {"Ctrl+Alt+Shift+Super+A", "shift+control+alt+super+KeyA"},
        {"Ctrl+SPACE", "control+Space"},
        {"Ctrl+ENTER", "control+Enter"},
        {"Alt+Return", "alt+Enter"},
        {"Ctrl+PageDown", "control+PageDown"},
        {"Ctrl+ArrowUp", "control+ArrowUp"},
        {"Ctrl+/", "control+Slash"},
        {" Ctrl + K ", "control+KeyK"},
        {"Ctrl+Ctrl+K", "control+KeyK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto key = parse_hot_key(c.text);
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(render_hot_key(*key), c.rendered);
        // The rendering is itself a shortcut text of the same key.
        EXPECT_EQ(parse_hot_key(render_hot_key(*key)), key);
    }
}

TEST(HotKeyTextTest, TextsThatNameNoSingleKeyAreRefusedWithTheReason) {
    // F0 and F25 lie just outside the accepted range, F1 to F24. "Ctrl++" has an empty part
    // because a plus sign is only a separator and cannot name a key.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "the shortcut is empty"},
        {"   ", "the shortcut is empty"},
        {"Ctrl+", "the shortcut \"Ctrl+\" has an empty part"},
        {"Ctrl++", "the shortcut \"Ctrl++\" has an empty part"},
        {"Ctrl+Shift", "the shortcut \"Ctrl+Shift\" has modifiers but no key"},
        {"Ctrl+K+L", "the shortcut \"Ctrl+K+L\" has more than one key (\"K\" and \"L\")"},
        {"Ctrl+\u2191", "unknown key \"\u2191\" in the shortcut \"Ctrl+\u2191\""},
        {"Ctrl+F25", "unknown key \"F25\" in the shortcut \"Ctrl+F25\""},
        {"Ctrl+F0", "unknown key \"F0\" in the shortcut \"Ctrl+F0\""},
        {"Hyper+K", "unknown key \"Hyper\" in the shortcut \"Hyper+K\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto key = parse_hot_key(c.text);
        ASSERT_FALSE(key);
        EXPECT_EQ(key.error(), c.reason);
    }
}

TEST(HotKeyTextTest, CodesMapToTheKeysymsOfAUsLayout) {
    EXPECT_EQ(keysym_for_code("KeyA"), KeySym{XK_a});
    EXPECT_EQ(keysym_for_code("KeyZ"), KeySym{XK_z});
    EXPECT_EQ(keysym_for_code("Digit0"), KeySym{XK_0});
    EXPECT_EQ(keysym_for_code("F1"), KeySym{XK_F1});
    EXPECT_EQ(keysym_for_code("F12"), KeySym{XK_F12});
    EXPECT_EQ(keysym_for_code("F24"), KeySym{XK_F24});
    EXPECT_EQ(keysym_for_code("PageUp"), KeySym{XK_Prior});
    EXPECT_EQ(keysym_for_code("Quote"), KeySym{XK_apostrophe});
    EXPECT_FALSE(keysym_for_code("F25"));
    // Codes are matched by exact case, unlike shortcut texts, where "f9" parses as F9.
    EXPECT_FALSE(keysym_for_code("Keya"));
    EXPECT_FALSE(keysym_for_code("Hyper"));
}

}  // namespace
}  // namespace velto::platform
