/*
 * Translates key identifiers to keysyms, and keysyms back to the names that errors show. An
 * identifier is split at its colon, then resolved through the name table or, for a single byte
 * after the colon, through the character rules. The way back reads the same table before it falls
 * to the character itself or to hexadecimal. The tables are constant and no other state is shared,
 * so calls may come in any order.
 */
#include "input/keyboard/key_ids.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace velto::input::keyboard {

namespace {

// One row serves both directions: name is matched against identifiers, keysym_name is what
// key_name reports, and the two can differ, as "Enter" and "Return" do.
struct Named {
    std::string_view name;
    platform::KeySym key;
    std::string_view keysym_name;
};

// The values of X11/keysymdef.h, kept here so that this layer needs no X header.
constexpr std::array<Named, 32> kNames = {{
    {"F1", 0xffbe, "F1"},
    {"F2", 0xffbf, "F2"},
    {"F3", 0xffc0, "F3"},
    {"F4", 0xffc1, "F4"},
    {"F5", 0xffc2, "F5"},
    {"F6", 0xffc3, "F6"},
    {"F7", 0xffc4, "F7"},
    {"F8", 0xffc5, "F8"},
    {"F9", 0xffc6, "F9"},
    {"F10", 0xffc7, "F10"},
    {"F11", 0xffc8, "F11"},
    {"F12", 0xffc9, "F12"},
    {"Alt", 0xffe9, "Alt_L"},
    {"Tab", 0xff09, "Tab"},
    {"End", 0xff57, "End"},
    {"Meta", 0xffeb, "Super_L"},
    {"Home", 0xff50, "Home"},
    {"Shift", 0xffe1, "Shift_L"},
    {"Space", 0x0020, "space"},
    {"Enter", 0xff0d, "Return"},
    {"Escape", 0xff1b, "Escape"},
    {"Delete", 0xffff, "Delete"},
    {"PageUp", 0xff55, "Prior"},
    {"Insert", 0xff63, "Insert"},
    {"Control", 0xffe3, "Control_L"},
    {"ArrowUp", 0xff52, "Up"},
    {"CapsLock", 0xffe5, "Caps_Lock"},
    {"PageDown", 0xff56, "Next"},
    {"Backspace", 0xff08, "BackSpace"},
    {"ArrowDown", 0xff54, "Down"},
    {"ArrowLeft", 0xff51, "Left"},
    {"ArrowRight", 0xff53, "Right"},
}};

// The control characters that have a key of their own.
constexpr std::array<std::pair<unsigned char, platform::KeySym>, 6> kControls = {{
    {'\b', 0xff08},
    {'\t', 0xff09},
    {'\n', 0xff0d},
    {'\r', 0xff0d},
    {0x1b, 0xff1b},
    {0x7f, 0xffff},
}};

std::optional<platform::KeySym> character_key(unsigned char c) {
    // Latin-1 keysyms equal their code points; printable ASCII is all of them we reach.
    if (c >= 0x20 && c < 0x7f) return c;
    for (auto [control, key] : kControls) {
        if (control == c) return key;
    }
    return std::nullopt;
}

}  // namespace

std::optional<platform::KeySym> map_named_key(std::string_view name) {
    for (const Named& n : kNames) {
        if (n.name == name) return n.key;
    }
    return std::nullopt;
}

std::optional<platform::KeySym> map_key_identifier(std::string_view identifier) {
    auto colon = identifier.find(':');
    if (colon == std::string_view::npos) return map_named_key(identifier);
    std::string_view rest = identifier.substr(colon + 1);
    // Tested before the one-byte case, so "key::" gives none and not the colon character.
    if (rest.find(':') != std::string_view::npos) return map_named_key(identifier);
    if (rest.size() == 1) return character_key(static_cast<unsigned char>(rest[0]));
    return map_named_key(rest);
}

std::string key_name(platform::KeySym key) {
    for (const Named& n : kNames) {
        if (n.key == key) return std::string(n.keysym_name);
    }
    // Space never gets this far, as the table answers "space" for 0x20. 0x63 gives "c"; a keysym
    // outside both, such as 0xe9, gives "0xe9".
    if (key > 0x20 && key < 0x7f) return std::string(1, static_cast<char>(key));
    return fmt::format("{:#x}", key);
}

}  // namespace velto::input::keyboard
