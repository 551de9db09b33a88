#pragma once
// Key identifiers: the texts that name a key in key and combination actions. Comparisons are
// exact and case-sensitive.
//
// - Without a colon: a key name of the table (map_named_key).
// - With one colon: the part before it is ignored (any prefix, the empty one too); the part
//   after it is either one byte, the key of that character, or a key name.
// - With two colons or more: the whole text is looked up as a name, so it is unsupported.
//
// A character key is the keysym of that character, pressed on whatever key gives it in the
// active layout. Only the ASCII range fits in one byte; of its control characters only
// backspace, tab, line feed, carriage return, escape and delete have a key.

#include <optional>
#include <string>
#include <string_view>

#include "platform/input.hpp"

namespace velto::input::keyboard {

// "F1"…"F12", "Alt", "Tab", "End", "Meta", "Home", "Shift", "Space", "Enter", "Escape",
// "Delete", "PageUp", "Insert", "Control", "ArrowUp", "CapsLock", "PageDown", "Backspace",
// "ArrowDown", "ArrowLeft", "ArrowRight"; the left-hand key where there are two.
std::optional<platform::KeySym> map_named_key(std::string_view name);

std::optional<platform::KeySym> map_key_identifier(std::string_view identifier);

// How errors name a key: its X keysym name ("Control_L", "Return", "a").
std::string key_name(platform::KeySym key);

}  // namespace velto::input::keyboard
