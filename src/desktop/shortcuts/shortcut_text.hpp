#pragma once
// Shortcut texts: the normal form a pressed hot key is looked up by, and the key under which
// the table keeps a combination.

#include <string>
#include <string_view>
#include <vector>

namespace velto::desktop::shortcuts {

// Each "+"-separated part (empty parts kept) compared in lower case: "alt" → "Alt", "cmd" or
// "meta" → "Cmd", "shift" → "Shift", "control" → "Ctrl", "key" + one character → that
// character upper-cased, "f" + digits → the part upper-cased; any other part unchanged.
// "shift+control+KeyK" → "Shift+Ctrl+K".
std::string normalize_shortcut_format(std::string_view text);

// The key of a combination in the table: the normal form of the listener's rendering of the
// parsed text, so "Ctrl+Shift+K", "Shift+Ctrl+K" and the pressed hot key all meet under
// "Shift+Ctrl+K". A text that does not parse is its own key.
std::string combination_key(std::string_view text);

}  // namespace velto::desktop::shortcuts
