#pragma once
// The recorder's key set and the texts it writes into recorded actions.
//
// A key is one member of a fixed set; Unknown carries the X keycode of a key the set has no
// member for. A key is known by what its first level gives in the layout (the key that types
// "a" is KeyA, wherever it sits; the one that types a comma is Comma), and a key whose first
// level has no member of its own by its place on the keyboard, so a French layout's digit
// row ("&", "é" …) still records Num1 … Num0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::recorder {

// clang-format off
#define VELTO_RECORDER_KEYS(X)                                                                                     \
    X(Alt) X(AltGr) X(Backspace) X(CapsLock) X(ControlLeft) X(ControlRight) X(Delete) X(DownArrow) X(End)          \
    X(Escape) X(F1) X(F10) X(F11) X(F12) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(Home) X(LeftArrow)      \
    X(MetaLeft) X(MetaRight) X(PageDown) X(PageUp) X(Return) X(RightArrow) X(ShiftLeft) X(ShiftRight) X(Space)     \
    X(Tab) X(UpArrow) X(PrintScreen) X(ScrollLock) X(Pause) X(NumLock) X(BackQuote) X(Num1) X(Num2) X(Num3)        \
    X(Num4) X(Num5) X(Num6) X(Num7) X(Num8) X(Num9) X(Num0) X(Minus) X(Equal) X(KeyQ) X(KeyW) X(KeyE) X(KeyR)     \
    X(KeyT) X(KeyY) X(KeyU) X(KeyI) X(KeyO) X(KeyP) X(LeftBracket) X(RightBracket) X(KeyA) X(KeyS) X(KeyD)         \
    X(KeyF) X(KeyG) X(KeyH) X(KeyJ) X(KeyK) X(KeyL) X(SemiColon) X(Quote) X(BackSlash) X(IntlBackslash) X(KeyZ)    \
    X(KeyX) X(KeyC) X(KeyV) X(KeyB) X(KeyN) X(KeyM) X(Comma) X(Dot) X(Slash) X(Insert) X(KpReturn) X(KpMinus)      \
    X(KpPlus) X(KpMultiply) X(KpDivide) X(Kp0) X(Kp1) X(Kp2) X(Kp3) X(Kp4) X(Kp5) X(Kp6) X(Kp7) X(Kp8) X(Kp9)      \
    X(KpDelete) X(Function) X(Unknown)
// clang-format on

enum class KeyCode : std::uint8_t {
#define VELTO_KEY_MEMBER(name) name,
    VELTO_RECORDER_KEYS(VELTO_KEY_MEMBER)
#undef VELTO_KEY_MEMBER
};

struct Key {
    KeyCode code = KeyCode::Unknown;
    std::uint32_t number = 0;  // Unknown only

    constexpr Key() = default;
    constexpr Key(KeyCode c, std::uint32_t n = 0) : code(c), number(c == KeyCode::Unknown ? n : 0) {}
    bool operator==(const Key&) const = default;
};

// "KeyA", "F5", "Unknown(30)".
std::string key_name(Key key);
// The seven keys held as modifiers (both Alt keys record as AltGr; Alt itself is none).
bool is_modifier(Key key);
// Keys that feed a text run when no modifier is held.
bool is_text_key(Key key);
// Short text: "a" for KeyA, "Enter" for Return, " " for Space, the name otherwise.
std::string key_to_string(Key key);
// "Shift", "Control", "Alt", "Meta", or none for a key that is not a modifier.
std::optional<std::string> modifier_to_string(Key key);
// The code-and-key text of recorded key actions: "KeyA:a", "Digit5:5", "Enter:Enter".
std::string key_to_code_key_format(Key key);

// The key of an X key event: its keycode and the keysym its first level gives in the
// current layout (0 when none). Keycode 0 is no key.
std::optional<Key> key_from_x(unsigned keycode, std::uint32_t base_keysym);

// The key a one-character run of a digit, a lower-case letter or a blank stands for.
std::optional<Key> key_for_single_character(char c);

}  // namespace velto::recorder
