#pragma once
// What the launch reads from a path without touching the system's processes: its final
// component, the name shown for it, the check of a bare file name, and the look-up of an
// application in the usual folders.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "system/applications/trace.hpp"

namespace velto::system::applications {

// The path's last named component: trailing "/" and "." components do not count, and a
// path that ends in ".." or has no named component ("/", "") has none.
// "/opt/Apps/" → "Apps", "/usr/bin/tool" → "tool", "/" → none.
std::optional<std::string> final_component(std::string_view path);

// The final component without its last extension ("tool.backup.exe" → "tool.backup", a name
// whose only dot leads it, ".profile", stays whole); "Unknown" without a final component.
std::string display_name(std::string_view path);

// Whether anything (a file, a folder, what a link points to) is at the path.
bool something_at(std::string_view path);

// None when the name is a bare file name; else why it is refused: it is empty, or holds
// "/", ".." or a NUL, so it could name a place outside the folder it is looked up in.
std::optional<std::string> bare_name_refusal(std::string_view name);

// The application named `name` in, in this order, root/opt/{name}/{name},
// root/usr/local/bin/{name} and root/usr/bin/{name}: the first place where anything exists.
// Fails with "Application '{name}' not found in common locations", or with the refusal of
// a name that is not a bare file name. `root` is "/" for the real system.
std::expected<std::string, std::string> search_application_path(std::string_view name, const std::filesystem::path& root,
                                                                const Trace& trace = write_trace_line);

}  // namespace velto::system::applications
