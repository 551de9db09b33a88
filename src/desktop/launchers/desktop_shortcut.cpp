#include "desktop/launchers/desktop_shortcut.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "core/files.hpp"
#include "desktop/launchers/desktop_entry.hpp"
#include "desktop/launchers/shortcut_icon.hpp"

namespace velto::desktop::launchers {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_blank_text(std::string_view s) {
    for (char c : s)
        if (!is_space(c)) return false;
    return true;
}

// Desktops start only launchers that their owner may execute.
constexpr mode_t kLauncherMode = 0700;

// The key naming the macro a launcher runs; desktops ignore keys starting "X-".
constexpr const char* kMacroIdKey = "X-Velto-Macro-Id";
// How many "name (n).desktop" are tried before giving up.
constexpr int kMaxNameTries = 1000;

// Whether the file at `link` is a launcher of this very macro: its macro key names the id
// or, for a launcher without the key, its command line holds "--run-macro" and the id.
bool launches_macro(const std::filesystem::path& link, const std::string& macro_id) {
    GKeyFile* file = g_key_file_new();
    bool same = false;
    if (g_key_file_load_from_file(file, link.c_str(), G_KEY_FILE_NONE, nullptr)) {
        if (gchar* id = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, kMacroIdKey, nullptr)) {
            same = macro_id == id;
            g_free(id);
        } else if (gchar* exec =
                       g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr)) {
            gchar** argv = nullptr;
            if (g_shell_parse_argv(exec, nullptr, &argv, nullptr)) {
                for (gchar** a = argv; *a != nullptr && a[1] != nullptr && !same; ++a) {
                    std::string id;
                    for (const char* p = a[1]; *p != '\0'; ++p) {
                        id += *p;
                        if (p[0] == '%' && p[1] == '%') ++p;
                    }
                    same = g_strcmp0(*a, "--run-macro") == 0 && id == macro_id;
                }
                g_strfreev(argv);
            }
            g_free(exec);
        }
    }
    g_key_file_free(file);
    return same;
}

// "<name>.desktop" when it is free or already this macro's launcher, else the first
// "<name> (n).desktop", n from 2, that is.
std::expected<std::filesystem::path, std::string> launcher_path(const std::filesystem::path& folder, const std::string& name,
                                                                const std::string& macro_id) {
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::string stem = n == 1 ? name : name + " (" + std::to_string(n) + ")";
        std::filesystem::path link = folder / (stem + ".desktop");
        std::error_code ec;
        const bool taken = std::filesystem::symlink_status(link, ec).type() != std::filesystem::file_type::not_found;
        if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(link.string() + ": " + ec.message());
        if (!taken || launches_macro(link, macro_id)) return link;
    }
    return std::unexpected("every name for " + name + " is taken in " + folder.string());
}

}  // namespace

std::string safe_shortcut_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
            case '*':
            case '/':
            case ':':
            case '<':
            case '>':
            case '?':
            case '\\':
            case '|': out += '_'; break;
            default: out += (u < 0x20 && !is_space(c)) || u == 0x7f ? '_' : c;
        }
    }
    std::size_t begin = 0;
    while (begin < out.size() && is_space(out[begin])) ++begin;
    std::size_t end = out.size();
    while (end > begin && is_space(out[end - 1])) --end;
    while (end > begin && out[end - 1] == '.') --end;
    out = out.substr(begin, end - begin);
    if (out.empty()) return "Velto macro";
    return out;
}

std::expected<std::filesystem::path, std::string> create_desktop_shortcut(const ShortcutRequest& request,
                                                                          const ShortcutPlaces& places) {
    if (is_blank_text(request.macro_id)) return std::unexpected("Macro id is required");
    if (!places.desktop_dir) return std::unexpected("Desktop directory is unavailable: " + places.desktop_dir.error());
    if (!places.executable) return std::unexpected("Velto executable path is unavailable: " + places.executable.error());
    // A key file cannot carry these, and a launcher that quietly ran another id would be worse.
    if (has_forbidden_control(request.macro_id))
        return std::unexpected(std::string("Failed to create desktop shortcut: the macro id holds a control character"));

    const std::string name = safe_shortcut_name(request.macro_name);
    // Another macro's launcher (or any other file) of that name is left alone.
    const auto free_link = launcher_path(*places.desktop_dir, name, request.macro_id);
    if (!free_link) return std::unexpected("Failed to create desktop shortcut: " + free_link.error());
    const std::filesystem::path& link = *free_link;
    const std::filesystem::path& exe = *places.executable;

    std::vector<std::string> argv{exe.string(), "--run-macro", request.macro_id};
    if (request.show_overlay) argv.emplace_back("--show-overlay");

    std::optional<std::filesystem::path> icon;
    if (places.app_data_dir) {
        auto written = write_shortcut_icon_file(*places.app_data_dir, request.macro_id, parse_icon_color(request.icon_color),
                                                parse_icon_glyph(request.icon_glyph));
        if (written) icon = std::move(*written);
    }

    std::vector<std::pair<std::string, std::string>> keys{
        {"Type", "Application"},
        {"Version", "1.0"},
        {"Name", escape_entry_value(name)},
        {"Exec", exec_value(argv)},
    };
    if (exe.has_parent_path()) keys.emplace_back("Path", escape_entry_value(exe.parent_path().string()));
    if (icon) keys.emplace_back("Icon", escape_entry_value(icon->string()));
    keys.emplace_back("Terminal", "false");
    keys.emplace_back(kMacroIdKey, escape_entry_value(request.macro_id));

    if (auto written = core::files::write_private_file_atomic(link, desktop_entry_text(keys)); !written)
        return std::unexpected("Failed to create desktop shortcut: " + written.error());
    if (::chmod(link.c_str(), kLauncherMode) != 0)
        return std::unexpected("Failed to create desktop shortcut: " + link.string() + ": " + std::strerror(errno));
    return link;
}

std::expected<std::filesystem::path, std::string> user_desktop_dir() {
    // The session may rename its folders while we run.
    g_reload_user_special_dirs_cache();
    const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
    if (dir == nullptr || *dir == '\0') return std::unexpected(std::string("the session names no desktop folder"));
    std::filesystem::path path(dir);
    std::error_code ec;
    // A fresh account often has none yet: the launcher's folder is made, as a file manager
    // makes it.
    std::filesystem::create_directories(path, ec);
    if (ec) return std::unexpected(path.string() + ": " + ec.message());
    const bool is_dir = std::filesystem::is_directory(path, ec);
    if (ec) return std::unexpected(path.string() + ": " + ec.message());
    if (!is_dir) return std::unexpected(path.string() + " is not a folder");
    return path;
}

}  // namespace velto::desktop::launchers
