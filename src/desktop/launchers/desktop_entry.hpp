#pragma once
// Writing Desktop Entry files (launchers on the desktop, the session's autostart entry).
//
// An Exec line is read twice by whoever starts it: first as a key-file string (escapes such
// as "\\" and "\n"), then split into arguments by the shell-like quoting rules, and "%" codes
// are expanded in each argument. Every argument we write is therefore quoted for the second
// step and the whole line escaped for the first, so no text in it (a macro id, a path) can
// add an argument, expand a variable or a field code, or run anything.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::desktop::launchers {

// A key-file string value: "\" → "\\", line feed → "\n", tab → "\t", carriage return → "\r",
// a leading space → "\s".
std::string escape_entry_value(std::string_view text);

// One Exec argument at the quoting level (before escape_entry_value): an argument holding a
// reserved character (or empty) is enclosed in double quotes, with '"', '`', '$' and '\'
// preceded by '\'; every '%' is written twice. `always` quotes any argument.
std::string quote_exec_argument(std::string_view arg, bool always = false);

// The Exec value for an argument vector, already escaped as a key-file string.
std::string exec_value(const std::vector<std::string>& argv);

// True when the text holds a control character that a key-file value cannot carry (any
// below U+0020 other than tab, line feed and carriage return, and U+007F).
bool has_forbidden_control(std::string_view text);

// "[Desktop Entry]" followed by one "key=value" line per pair, in order; values as given
// (the caller escapes them).
std::string desktop_entry_text(const std::vector<std::pair<std::string, std::string>>& keys);

}  // namespace velto::desktop::launchers
