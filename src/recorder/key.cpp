/*
 * Turns X keycodes and keysyms into members of the recorder's key set, and those members into the
 * texts stored in recorded actions. key_from_x tries the keysym table first and the keycode table
 * second, and wraps what neither knows as Unknown with its keycode. In the other direction
 * key_name gives the base text, and the formatting functions mostly test that text's prefix before
 * they switch on the code. Names and enum values come from one macro list, so renaming or
 * reordering a member changes both the recorded text and the lookups that lean on order.
 */
#include "recorder/key.hpp"

#include <X11/keysym.h>

#include <array>

namespace velto::recorder {

namespace {

// Indexed by the enum's value, since both are expanded from the same list. The size is taken from
// Unknown, so Unknown has to stay last: a member placed after it would give the array more
// initializers than elements and stop the build.
constexpr std::array<std::string_view, static_cast<std::size_t>(KeyCode::Unknown) + 1> kNames = {
#define VELTO_KEY_NAME(name) #name,
    VELTO_RECORDER_KEYS(VELTO_KEY_NAME)
#undef VELTO_KEY_NAME
};

// Plain arithmetic on the enum value, right only inside a run of neighbours in the list. Num1 to
// Num9 are such a run; the letters and the F keys are not.
constexpr KeyCode offset(KeyCode first, int by) { return static_cast<KeyCode>(static_cast<int>(first) + by); }

// The caller has to pass 'a' to 'z', as the index is not checked. The table is built on the first
// call and shared afterwards; C++ makes that initialization thread-safe.
KeyCode letter(char lower) {
    // The letters are declared in keyboard-row order, so look them up by name.
    static const auto table = [] {
        std::array<KeyCode, 26> t{};
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            std::string_view n = kNames[i];
            // Only the letter members have four characters starting with "Key". For "KeyC" the
            // slot is 'C' - 'A' = 2, the one letter('c') reads.
            if (n.size() == 4 && n.starts_with("Key")) t[static_cast<std::size_t>(n[3] - 'A')] = static_cast<KeyCode>(i);
        }
        return t;
    }();
    return table[static_cast<std::size_t>(lower - 'a')];
}

// Num0 comes after Num9 in the list, so zero needs its own branch: offset(Num1, -1) would land on
// BackQuote. For 5 the result is offset(Num1, 4), which is Num5.
KeyCode digit(int d) { return d == 0 ? KeyCode::Num0 : offset(KeyCode::Num1, d - 1); }

// Covers letters, function keys, named keys and punctuation. Digits and the keypad's digit keys
// are left out on purpose of the order in key_from_x: they give none here and are then found by
// keycode.
std::optional<Key> from_keysym(std::uint32_t sym) {
    // X keysyms for basic Latin characters equal their ASCII codes, so they can be compared with
    // character literals.
    if (sym >= 'a' && sym <= 'z') return Key(letter(static_cast<char>(sym)));
    // Upper case folds into the same member: 'Q' becomes 'q' and then KeyQ.
    if (sym >= 'A' && sym <= 'Z') return Key(letter(static_cast<char>(sym - 'A' + 'a')));
    if (sym >= XK_F1 && sym <= XK_F12) {
        // The set lists F1, F10, F11, F12, F2 and so on, so offset() would turn F2 into F10. This
        // table is in numeric order like the keysyms: XK_F10 - XK_F1 is 9, and f[9] is F10.
        static constexpr KeyCode f[] = {KeyCode::F1, KeyCode::F2, KeyCode::F3, KeyCode::F4,  KeyCode::F5,  KeyCode::F6,
                                        KeyCode::F7, KeyCode::F8, KeyCode::F9, KeyCode::F10, KeyCode::F11, KeyCode::F12};
        return Key(f[sym - XK_F1]);
    }
    switch (sym) {
        case XK_BackSpace: return Key(KeyCode::Backspace);
        case XK_Tab:
        // Shift+Tab commonly yields this keysym, so both forms of the key end as Tab.
        case XK_ISO_Left_Tab: return Key(KeyCode::Tab);
        case XK_Return: return Key(KeyCode::Return);
        case XK_Escape: return Key(KeyCode::Escape);
        case XK_space: return Key(KeyCode::Space);
        case XK_Caps_Lock: return Key(KeyCode::CapsLock);
        case XK_Num_Lock: return Key(KeyCode::NumLock);
        case XK_Scroll_Lock: return Key(KeyCode::ScrollLock);
        case XK_Print: return Key(KeyCode::PrintScreen);
        case XK_Pause: return Key(KeyCode::Pause);
        case XK_Insert: return Key(KeyCode::Insert);
        case XK_Delete: return Key(KeyCode::Delete);
        case XK_Home: return Key(KeyCode::Home);
        case XK_End: return Key(KeyCode::End);
        // Prior and Next are X's names for Page Up and Page Down.
        case XK_Prior: return Key(KeyCode::PageUp);
        case XK_Next: return Key(KeyCode::PageDown);
        case XK_Left: return Key(KeyCode::LeftArrow);
        case XK_Right: return Key(KeyCode::RightArrow);
        case XK_Up: return Key(KeyCode::UpArrow);
        case XK_Down: return Key(KeyCode::DownArrow);
        case XK_Shift_L: return Key(KeyCode::ShiftLeft);
        case XK_Shift_R: return Key(KeyCode::ShiftRight);
        case XK_Control_L: return Key(KeyCode::ControlLeft);
        case XK_Control_R: return Key(KeyCode::ControlRight);
        // Four keysyms share one member. Nothing here yields KeyCode::Alt, and the modifier
        // functions below know AltGr only.
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_ISO_Level3_Shift:
        case XK_Mode_switch: return Key(KeyCode::AltGr);
        case XK_Super_L:
        case XK_Meta_L: return Key(KeyCode::MetaLeft);
        case XK_Super_R:
        case XK_Meta_R: return Key(KeyCode::MetaRight);
        case XK_KP_Enter: return Key(KeyCode::KpReturn);
        case XK_KP_Subtract: return Key(KeyCode::KpMinus);
        case XK_KP_Add: return Key(KeyCode::KpPlus);
        case XK_KP_Multiply: return Key(KeyCode::KpMultiply);
        case XK_KP_Divide: return Key(KeyCode::KpDivide);
        case XK_comma: return Key(KeyCode::Comma);
        case XK_period: return Key(KeyCode::Dot);
        case XK_slash: return Key(KeyCode::Slash);
        case XK_semicolon: return Key(KeyCode::SemiColon);
        case XK_apostrophe: return Key(KeyCode::Quote);
        case XK_minus: return Key(KeyCode::Minus);
        case XK_equal: return Key(KeyCode::Equal);
        case XK_bracketleft: return Key(KeyCode::LeftBracket);
        case XK_bracketright: return Key(KeyCode::RightBracket);
        case XK_backslash: return Key(KeyCode::BackSlash);
        case XK_grave: return Key(KeyCode::BackQuote);
        default: return std::nullopt;
    }
}

// Keys known by their place: evdev codes plus the X server's offset of 8.
std::optional<Key> from_keycode(unsigned code) {
    // The digit row runs 1 to 9 and then 0, which the remainder reproduces: code 10 gives 1, code
    // 18 gives 9, and code 19 gives 10 % 10 = 0.
    if (code >= 10 && code <= 19) return Key(digit(static_cast<int>((code - 9) % 10)));
    switch (code) {
        case 20: return Key(KeyCode::Minus);
        case 21: return Key(KeyCode::Equal);
        case 34: return Key(KeyCode::LeftBracket);
        case 35: return Key(KeyCode::RightBracket);
        case 47: return Key(KeyCode::SemiColon);
        case 48: return Key(KeyCode::Quote);
        case 49: return Key(KeyCode::BackQuote);
        case 51: return Key(KeyCode::BackSlash);
        case 59: return Key(KeyCode::Comma);
        case 60: return Key(KeyCode::Dot);
        case 61: return Key(KeyCode::Slash);
        // The extra key beside the left Shift on ISO keyboards. It gets this member only when its
        // first level has no entry in from_keysym; if it types a backslash there, it has already
        // become BackSlash.
        case 94: return Key(KeyCode::IntlBackslash);
        // The keypad is read by place because the first level of its digit keys usually gives a
        // navigation keysym such as KP_Home, which from_keysym does not list.
        case 79: return Key(KeyCode::Kp7);
        case 80: return Key(KeyCode::Kp8);
        case 81: return Key(KeyCode::Kp9);
        case 83: return Key(KeyCode::Kp4);
        case 84: return Key(KeyCode::Kp5);
        case 85: return Key(KeyCode::Kp6);
        case 87: return Key(KeyCode::Kp1);
        case 88: return Key(KeyCode::Kp2);
        case 89: return Key(KeyCode::Kp3);
        case 90: return Key(KeyCode::Kp0);
        case 91: return Key(KeyCode::KpDelete);
        case 63: return Key(KeyCode::KpMultiply);
        case 82: return Key(KeyCode::KpMinus);
        case 86: return Key(KeyCode::KpPlus);
        case 104: return Key(KeyCode::KpReturn);
        case 106: return Key(KeyCode::KpDivide);
        default: return std::nullopt;
    }
}

}  // namespace

// The number appears for Unknown only; for other members the Key constructor has set it to 0. The
// result is an owned copy, as the table holds views of literals.
std::string key_name(Key key) {
    if (key.code == KeyCode::Unknown) return "Unknown(" + std::to_string(key.number) + ")";
    return std::string(kNames[static_cast<std::size_t>(key.code)]);
}

// Lock keys such as CapsLock and NumLock fall to the default and do not count as held modifiers.
bool is_modifier(Key key) {
    switch (key.code) {
        case KeyCode::AltGr:
        case KeyCode::ControlLeft:
        case KeyCode::ControlRight:
        case KeyCode::MetaLeft:
        case KeyCode::MetaRight:
        case KeyCode::ShiftLeft:
        case KeyCode::ShiftRight: return true;
        default: return false;
    }
}

// Unknown counts as text because a key outside the set can still type a character: on a Cyrillic
// layout the key with keycode 24 has no matching keysym or place and arrives as Unknown(24).
// Keypad keys such as Kp5 are not text keys.
bool is_text_key(Key key) {
    if (key.code == KeyCode::Space || key.code == KeyCode::Unknown) return true;
    const std::string name = key_name(key);
    // The length and the digit test keep NumLock out, which also begins with "Num".
    if (name.size() == 4 && name.starts_with("Num") && name[3] >= '0' && name[3] <= '9') return true;
    if (name.size() == 4 && name.starts_with("Key")) return true;
    switch (key.code) {
        case KeyCode::Dot:
        case KeyCode::Comma:
        case KeyCode::Quote:
        case KeyCode::Minus:
        case KeyCode::Equal:
        case KeyCode::Slash:
        case KeyCode::SemiColon:
        case KeyCode::BackSlash:
        case KeyCode::BackQuote:
        case KeyCode::LeftBracket:
        case KeyCode::RightBracket: return true;
        default: return false;
    }
}

// The Control keys give "Ctrl" here but "Control" in modifier_to_string, so the two functions
// cannot stand in for each other.
std::string key_to_string(Key key) {
    const std::string name = key_name(key);
    if (name.size() >= 3 && name.starts_with("Key")) {
        std::string rest = name.substr(3);
        for (char& c : rest) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return rest;
    }
    switch (key.code) {
        case KeyCode::AltGr: return "Alt";
        case KeyCode::Backspace: return "Backspace";
        case KeyCode::ControlLeft:
        case KeyCode::ControlRight: return "Ctrl";
        case KeyCode::DownArrow: return "ArrowDown";
        case KeyCode::Escape: return "Escape";
        case KeyCode::LeftArrow: return "ArrowLeft";
        case KeyCode::MetaLeft:
        case KeyCode::MetaRight: return "Meta";
        case KeyCode::Return: return "Enter";
        case KeyCode::RightArrow: return "ArrowRight";
        case KeyCode::ShiftLeft:
        case KeyCode::ShiftRight: return "Shift";
        case KeyCode::Space: return " ";
        case KeyCode::Tab: return "Tab";
        case KeyCode::UpArrow: return "ArrowUp";
        default: break;
    }
    if (name.size() == 4 && name.starts_with("Num") && name[3] >= '0' && name[3] <= '9') return name.substr(3);
    return name;
}

std::optional<std::string> modifier_to_string(Key key) {
    switch (key.code) {
        case KeyCode::AltGr: return "Alt";
        case KeyCode::ControlLeft:
        case KeyCode::ControlRight: return "Control";
        case KeyCode::MetaLeft:
        case KeyCode::MetaRight: return "Meta";
        case KeyCode::ShiftLeft:
        case KeyCode::ShiftRight: return "Shift";
        default: return std::nullopt;
    }
}

// Left and right survive in the code half and merge in the key half: ShiftLeft gives
// "ShiftLeft:Shift" and ControlRight gives "ControlRight:Ctrl". A key with no short text repeats
// its name, as in "Delete:Delete".
std::string key_to_code_key_format(Key key) {
    const std::string name = key_name(key);
    if (name.starts_with("Key")) {
        std::string rest = name.substr(3), lower = rest;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return "Key" + rest + ":" + lower;
    }
    if (name.starts_with("Num")) return "Digit" + name.substr(3) + ":" + name.substr(3);
    switch (key.code) {
        case KeyCode::Backspace: return "Backspace:Backspace";
        case KeyCode::DownArrow: return "ArrowDown:ArrowDown";
        case KeyCode::Escape: return "Escape:Escape";
        case KeyCode::LeftArrow: return "ArrowLeft:ArrowLeft";
        case KeyCode::Return: return "Enter:Enter";
        case KeyCode::RightArrow: return "ArrowRight:ArrowRight";
        case KeyCode::Space: return "Space:Space";
        case KeyCode::Tab: return "Tab:Tab";
        case KeyCode::UpArrow: return "ArrowUp:ArrowUp";
        case KeyCode::F1:
        case KeyCode::F2:
        case KeyCode::F3:
        case KeyCode::F4:
        case KeyCode::F5:
        case KeyCode::F6:
        case KeyCode::F7:
        case KeyCode::F8:
        case KeyCode::F9:
        case KeyCode::F10:
        case KeyCode::F11:
        case KeyCode::F12: return name + ":" + name;
        default: return name + ":" + key_to_string(key);
    }
}

// The keysym has to be tried before the keycode, or a key would be named by its place even where
// the layout moves its character. On a French layout keycode 24 types "a" and becomes KeyA, while
// keycode 10 types "&", finds no keysym entry and becomes Num1. Letters have no fallback by place.
std::optional<Key> key_from_x(unsigned keycode, std::uint32_t base_keysym) {
    if (keycode == 0) return std::nullopt;
    if (auto k = from_keysym(base_keysym)) return k;
    if (auto k = from_keycode(keycode)) return k;
    return Key(KeyCode::Unknown, keycode);
}

// Upper-case letters and punctuation give none, since a Key has no field for a held Shift.
std::optional<Key> key_for_single_character(char c) {
    if (c >= '0' && c <= '9') return Key(digit(c - '0'));
    if (c >= 'a' && c <= 'z') return Key(letter(c));
    if (c == ' ') return Key(KeyCode::Space);
    return std::nullopt;
}

}  // namespace velto::recorder
