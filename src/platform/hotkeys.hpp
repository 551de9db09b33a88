#pragma once
// System-wide hot keys: combinations the desktop hands to this program whichever window has
// the keyboard, and which keys are held at this moment.
//
// A hot key is a set of modifiers and one key named by its W3C UI Events code ("KeyA",
// "Digit1", "F9", "Space", "Enter", …), so it means the same key on every layout and system.
// Its text form is "shift+", "control+", "alt+", "super+" for the modifiers it has, always in
// this order, then the code: "shift+control+KeyK".
//
// Shortcut texts are parts joined by "+", compared without regard to case: the modifiers
// ctrl / control, alt / option, shift, super / cmd / command / meta / win, in any order, and
// exactly one key: a letter, a digit, F1 to F24, a W3C code, a key name (Space, Enter, Tab,
// Escape, Backspace, Delete, Insert, Home, End, PageUp, PageDown, Up, Down, Left, Right) or
// one punctuation character of a US keyboard ("-", "=", "[", "]", "\", ";", "'", "`", ",",
// ".", "/").

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/input.hpp"

namespace velto::platform {

enum HotKeyModifier : std::uint8_t {
    kModShift = 1,
    kModControl = 2,
    kModAlt = 4,
    kModSuper = 8,
};

struct HotKey {
    std::uint8_t modifiers = 0;  // HotKeyModifier bits
    std::string code;            // W3C code of the key

    bool operator==(const HotKey&) const = default;
};

enum class HotKeyState : std::uint8_t { Pressed, Released };

// The error says what is wrong with the text ("the shortcut names no key", "unknown key
// \"Foo\" in the shortcut", …).
std::expected<HotKey, std::string> parse_hot_key(std::string_view text);
// "shift+control+alt+super+" (the modifiers it has) followed by the code.
std::string render_hot_key(const HotKey& key);
// The X keysym a W3C code stands for on a US layout; none for a code this layer does not know.
std::optional<KeySym> keysym_for_code(std::string_view code);

// Called on the listener's own thread for each press and each release of a registered hot
// key. A key the user holds down is reported pressed once, not once per auto-repeat.
using HotKeyHandler = std::function<void(const HotKey& key, HotKeyState state)>;

class HotKeys {
public:
    virtual ~HotKeys() = default;

    // Installs the one handler and starts listening; later calls only answer whether the
    // listener runs. The error says why it cannot.
    virtual std::expected<void, std::string> start(HotKeyHandler handler) = 0;
    // Fails when the desktop refuses the combination, for instance because another program
    // holds it; registering a hot key this program holds already succeeds.
    virtual std::expected<void, std::string> register_hot_key(const HotKey& key) = 0;
    // A hot key this program does not hold is no error.
    virtual std::expected<void, std::string> unregister_hot_key(const HotKey& key) = 0;
    virtual std::expected<void, std::string> unregister_all() = 0;

    // The modifiers (HotKeyModifier bits) this program's own runs hold down now. A hot key
    // fires when its combination is pressed with any of these held as well, unless the
    // combination with the held ones is itself registered: then that one fires. Takes
    // effect shortly after the call, and before any register or unregister call made after
    // it returns; it does not wait for the desktop.
    virtual void set_held_modifiers(std::uint8_t modifiers) { (void)modifiers; }

    // Whether any of these keys is held down now (a keysym no key gives is never down).
    // False when the keyboard cannot be read.
    virtual bool any_held(std::span<const KeySym> keys) = 0;
};

class InputLedger;
// From now on tells `hotkeys` the modifiers held in `ledger` after every change; both must
// live as long as the ledger is used.
void follow_held_modifiers(InputLedger& ledger, HotKeys& hotkeys);

}  // namespace velto::platform
