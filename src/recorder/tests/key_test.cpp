/*
 * Checks how X keycodes and keysyms become the recorder's keys, and how those keys turn into text.
 * The first test goes from an X pair through key_from_x to the key's name. The others start from
 * ready-made keys and check their spellings, their role as modifiers and whether they count as
 * text keys. All calls take plain values, so no X server is needed.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "recorder/key.hpp"

namespace velto::recorder {
namespace {

TEST(KeyTest, XKeysMapByLayoutLetterOrByPlace) {
    struct Case {
        unsigned keycode;
        std::uint32_t keysym;
        std::string expected;
    };
    // A letter keysym wins over the place of the key: keycode 24 gives KeyA with a and KeyQ with
    // q. Comma and semicolon go by keysym as well, but ampersand, agrave and parenright go by
    // place and give Num1, Num0 and Minus. Alt_L and ISO_Level3_Shift both become AltGr. A pair
    // that matches nothing keeps its keycode, as in Unknown(135).
    const Case cases[] = {
        {38, 'a', "KeyA"},  // US a
        {24, 'a', "KeyA"},  // the French layout's a sits where US has q
        {24, 'q', "KeyQ"},
        {58, XK_comma, "Comma"},     // the French key that types a comma, where US has m
        {47, 'm', "KeyM"},           // and the French m is on the US semicolon key
        {10, XK_ampersand, "Num1"},  // French digit row
        {19, XK_agrave, "Num0"},
        {59, XK_semicolon, "SemiColon"},
        {20, XK_parenright, "Minus"},  // by its place
        {10, '1', "Num1"},
        {75, XK_F9, "F9"},
        {67, XK_F1, "F1"},
        {96, XK_F12, "F12"},
        {36, XK_Return, "Return"},
        {104, XK_KP_Enter, "KpReturn"},
        {84, XK_KP_Begin, "Kp5"},
        {65, XK_space, "Space"},
        {22, XK_BackSpace, "Backspace"},
        {23, XK_Tab, "Tab"},
        {50, XK_Shift_L, "ShiftLeft"},
        {62, XK_Shift_R, "ShiftRight"},
        {37, XK_Control_L, "ControlLeft"},
        {105, XK_Control_R, "ControlRight"},
        {64, XK_Alt_L, "AltGr"},
        {108, XK_ISO_Level3_Shift, "AltGr"},
        {133, XK_Super_L, "MetaLeft"},
        {119, XK_Delete, "Delete"},
        {113, XK_Left, "LeftArrow"},
        {112, XK_Prior, "PageUp"},
        {34, XK_dead_circumflex, "LeftBracket"},
        {94, XK_less, "IntlBackslash"},
        {135, XK_Menu, "Unknown(135)"},
        {200, 0, "Unknown(200)"},
    };
    for (const Case& c : cases) {
        auto key = key_from_x(c.keycode, c.keysym);
        // Has to stop the test on failure, because the next line dereferences key.
        ASSERT_TRUE(key) << c.keycode;
        EXPECT_EQ(key_name(*key), c.expected) << c.keycode << " " << c.keysym;
    }
    // Keycode 0 gives no key at all, not Unknown(0), even with a letter as keysym.
    EXPECT_FALSE(key_from_x(0, 'a'));
}

TEST(KeyTest, TextsOfKeys) {
    struct Case {
        Key key;
        std::string short_text, code_key;
        // Null for a key that is not a modifier.
        std::optional<std::string> modifier;
    };
    // The part after the colon can differ from the short text: Space is a blank alone but
    // Space:Space in the code form. Modifier names drop the side and have their own spelling, so
    // both Control keys give Control where the short text is Ctrl. AltGr is a modifier named Alt,
    // while KeyCode::Alt is none.
    const Case cases[] = {
        {KeyCode::KeyA, "a", "KeyA:a", std::nullopt},
        {KeyCode::Num5, "5", "Digit5:5", std::nullopt},
        {KeyCode::NumLock, "NumLock", "DigitLock:Lock", std::nullopt},
        {KeyCode::Return, "Enter", "Enter:Enter", std::nullopt},
        {KeyCode::Space, " ", "Space:Space", std::nullopt},
        {KeyCode::F5, "F5", "F5:F5", std::nullopt},
        {KeyCode::F12, "F12", "F12:F12", std::nullopt},
        {KeyCode::Delete, "Delete", "Delete:Delete", std::nullopt},
        {KeyCode::Backspace, "Backspace", "Backspace:Backspace", std::nullopt},
        {KeyCode::UpArrow, "ArrowUp", "ArrowUp:ArrowUp", std::nullopt},
        {KeyCode::Escape, "Escape", "Escape:Escape", std::nullopt},
        {KeyCode::ControlLeft, "Ctrl", "ControlLeft:Ctrl", "Control"},
        {KeyCode::ControlRight, "Ctrl", "ControlRight:Ctrl", "Control"},
        {KeyCode::ShiftRight, "Shift", "ShiftRight:Shift", "Shift"},
        {KeyCode::AltGr, "Alt", "AltGr:Alt", "Alt"},
        {KeyCode::MetaLeft, "Meta", "MetaLeft:Meta", "Meta"},
        {KeyCode::Alt, "Alt", "Alt:Alt", std::nullopt},
        {KeyCode::Dot, "Dot", "Dot:Dot", std::nullopt},
        {Key(KeyCode::Unknown, 30), "Unknown(30)", "Unknown(30):Unknown(30)", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_to_string(c.key), c.short_text) << key_name(c.key);
        EXPECT_EQ(key_to_code_key_format(c.key), c.code_key) << key_name(c.key);
        EXPECT_EQ(modifier_to_string(c.key), c.modifier) << key_name(c.key);
        // is_modifier must hold exactly when modifier_to_string gives a name, so it needs no
        // column of its own.
        EXPECT_EQ(is_modifier(c.key), c.modifier.has_value()) << key_name(c.key);
    }
}

TEST(KeyTest, TextKeysAreLettersDigitsPunctuationBlankAndUnknown) {
    // Key is written out because a braced list that mixes KeyCode and Key has no single type to
    // deduce. Unknown counts as a text key.
    for (Key k : {Key(KeyCode::KeyQ), Key(KeyCode::Num0), Key(KeyCode::Space), Key(KeyCode::Slash), Key(KeyCode::BackQuote),
                  Key(KeyCode::Unknown, 7)})
        EXPECT_TRUE(is_text_key(k)) << key_name(k);
    // The key code decides, not whether the key can type something: Kp5 and IntlBackslash are left
    // out.
    for (Key k : {Key(KeyCode::NumLock), Key(KeyCode::Return), Key(KeyCode::F1), Key(KeyCode::Kp5),
                  Key(KeyCode::IntlBackslash), Key(KeyCode::ShiftLeft)})
        EXPECT_FALSE(is_text_key(k)) << key_name(k);
    // Digits, lowercase letters and the blank map back to a key; capitals and punctuation do not.
    // This agrees with the interpreter tests, where a lone x is a key press and a lone A stays
    // text.
    EXPECT_EQ(key_for_single_character('7'), Key(KeyCode::Num7));
    EXPECT_EQ(key_for_single_character('z'), Key(KeyCode::KeyZ));
    EXPECT_EQ(key_for_single_character(' '), Key(KeyCode::Space));
    EXPECT_EQ(key_for_single_character('A'), std::nullopt);
    EXPECT_EQ(key_for_single_character('.'), std::nullopt);
}

}  // namespace
}  // namespace velto::recorder
