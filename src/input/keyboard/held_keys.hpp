#pragma once
// Whether the keys of a combination are held down at this moment, for conditions that wait
// on the keyboard (the graph's key condition) and for the hot-key handler's deferred runs.
//
// Parts are the "+"-separated pieces of the text, trimmed and compared in lower case. The
// keys a part can name: one letter a to z, one digit 0 to 9, "ctrl", "shift", "alt" (either
// of the left and right keys), and "f" followed by a number from 1 to 12 (leading zeros
// allowed). "control", "cmd", "space", "digit1" and every other part name no key here.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.hpp"

namespace velto::platform {
class HotKeys;
struct Platform;
}  // namespace velto::platform

namespace velto::input::keyboard {

// The "+"-separated parts of a combination (empty parts kept), each trimmed of white space
// and lower-cased.
std::vector<std::string> shortcut_key_parts(std::string_view text);

// True when every part names a key and every such key is down; false at the first part that
// is empty, names no key, or is up, and false when the platform cannot read the keyboard.
// Reads the keyboard only: no lock is taken, nothing changes.
bool is_key_combination_pressed(platform::Platform& platform, std::string_view combination);
bool is_key_combination_pressed(platform::HotKeys& keys, std::string_view combination);

// The deferred-run test: whether any part the release check watches (letters, ctrl, shift,
// alt, F1 to F12; digits and unknown parts are passed over) is still down. The keys in
// `ours` are held by this program's own runs, not by the user: they are not watched, so the
// user's press of the combination ends when the user lets go of the rest.
bool any_watched_key_held(platform::HotKeys& keys, std::string_view combination,
                          std::span<const platform::KeySym> ours = {});

}  // namespace velto::input::keyboard
