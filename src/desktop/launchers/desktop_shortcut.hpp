#pragma once
// Launchers on the user's desktop that run one stored macro: a Desktop Entry file whose
// Exec line starts this program with "--run-macro <id>" (and "--show-overlay" when asked),
// with its own icon.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velto::desktop::launchers {

// What the page asks for.
struct ShortcutRequest {
    std::string macro_id;  // written exactly as received, not trimmed
    std::string macro_name;
    bool show_overlay = false;
    std::optional<std::string> icon_color;
    std::optional<std::string> icon_glyph;
};

// Where the files go and what they start; each an error text when it cannot be found.
struct ShortcutPlaces {
    std::expected<std::filesystem::path, std::string> desktop_dir;
    std::expected<std::filesystem::path, std::string> executable;
    std::expected<std::filesystem::path, std::string> app_data_dir;
};

// A name usable as a file name: '"', '*', '/', ':', '<', '>', '?', '\' and '|' (and control
// characters, which no file name should hold) become "_"; white space trimmed at both ends,
// then trailing "." removed; "Velto macro" when nothing is left.
std::string safe_shortcut_name(std::string_view name);

// Writes "<safe name>.desktop" in the desktop folder and its icon; answers the launcher's
// path. A launcher of the same macro under that name is replaced; when the name is taken by
// anything else (another macro's launcher whose name maps to the same file), the first free
// "<safe name> (n).desktop", n from 2, is written instead. Failures, as the page shows them:
//   "Macro id is required", "Desktop directory is unavailable: {}",
//   "Velto executable path is unavailable: {}", "Failed to create desktop shortcut: {}".
// Nothing is written before the checks pass; an icon that cannot be written is left out
// (the desktop shows its generic picture) and does not fail the call.
std::expected<std::filesystem::path, std::string> create_desktop_shortcut(const ShortcutRequest& request,
                                                                          const ShortcutPlaces& places);

// The user's desktop folder as the session names it (user-dirs.dirs; $HOME/Desktop when it
// names none), created with its parents when missing.
std::expected<std::filesystem::path, std::string> user_desktop_dir();

}  // namespace velto::desktop::launchers
