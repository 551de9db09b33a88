/*
 * Stores the start-with-session setting as a desktop entry and reads it back. Writing goes from
 * startup_entry, which quotes and escapes the command, to an atomic file write; reading parses the
 * file with GLib's key-file reader and derives both flags from its text, with nothing cached
 * between calls. The executable's path arrives as a value or an error, and it serves both ways: it
 * is what gets written and what a stored command is compared with.
 */
#include "desktop/autostart/autostart.hpp"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/files.hpp"
#include "desktop/launchers/desktop_entry.hpp"

namespace velto::desktop::autostart {

namespace {

namespace fs = std::filesystem;
constexpr const char* kGroup = "Desktop Entry";

bool is_unicode_space_at(std::string_view s, std::size_t i, std::size_t& len) {
    const gunichar c = g_utf8_get_char_validated(s.data() + i, static_cast<gssize>(s.size() - i));
    // GLib returns -1 for an invalid sequence and -2 for one cut short; a single byte is then
    // stepped over and kept in the current word, so the scan still advances.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
        len = 1;
        return false;
    }
    len = static_cast<std::size_t>(g_utf8_next_char(s.data() + i) - (s.data() + i));
    return g_unichar_isspace(c);
}

// The Exec value split at runs of white space, empty words dropped.
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        if (is_unicode_space_at(s, i, len)) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current.append(s.substr(i, len));
        }
        i += len;
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

// The program an Exec value starts, as a desktop would find it.
std::optional<std::string> program_of(const char* exec) {
    gchar** argv = nullptr;
    // Parsing fails on an unclosed quote and on a blank command, so after success argv[0] exists.
    if (!g_shell_parse_argv(exec, nullptr, &argv, nullptr)) return std::nullopt;
    std::string program;
    // Undoes the doubling of percent signs: "/opt/100%%/velto" becomes "/opt/100%/velto".
    for (const char* p = argv[0]; *p != '\0'; ++p) {
        program += *p;
        if (p[0] == '%' && p[1] == '%') ++p;
    }
    g_strfreev(argv);
    return program;
}

// A missing key and a value that is not a boolean both set the error, and both give the fallback.
bool flag(GKeyFile* file, const char* key, bool fallback) {
    GError* error = nullptr;
    const gboolean v = g_key_file_get_boolean(file, kGroup, key, &error);
    if (error != nullptr) {
        g_error_free(error);
        return fallback;
    }
    return v != FALSE;
}

}  // namespace

nlohmann::ordered_json to_json(const StartupSettings& settings) {
    nlohmann::ordered_json j;
    j["enabled"] = settings.enabled;
    j["minimized"] = settings.minimized;
    return j;
}

EnvLookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    };
}

std::expected<fs::path, std::string> autostart_file(const EnvLookup& env) {
    if (auto config = env("XDG_CONFIG_HOME"); config && !config->empty() && fs::path(*config).is_absolute())
        return fs::path(*config) / "autostart" / "velto.desktop";
    auto home = env("HOME");
    if (!home || home->empty()) return std::unexpected(std::string("neither XDG_CONFIG_HOME nor HOME is set"));
    return fs::path(*home) / ".config" / "autostart" / "velto.desktop";
}

std::string startup_entry(const fs::path& executable, bool minimized) {
    // The order matters: the path is quoted first, the flag is added outside the quotes, and the
    // finished line is escaped below. One backslash in the path becomes two by quoting and four in
    // the file.
    std::string exec = launchers::quote_exec_argument(executable.string(), true);
    if (minimized) exec += " --minimized";
    return launchers::desktop_entry_text({
        {"Type", "Application"},
        {"Version", "1.0"},
        {"Name", "Velto"},
        {"Exec", launchers::escape_entry_value(exec)},
        {"Terminal", "false"},
    });
}

StartupSettings parse_startup_entry(std::string_view text, const fs::path& executable) {
    StartupSettings settings;
    GKeyFile* file = g_key_file_new();
    if (!g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        g_key_file_free(file);
        return settings;
    }
    gchar* exec = g_key_file_get_string(file, kGroup, "Exec", nullptr);
    if (exec != nullptr) {
        // Runs before the program is checked and needs no valid quoting, so the flag is reported
        // even for an entry that starts something else or whose command cannot be parsed.
        for (const std::string& w : words(exec)) settings.minimized = settings.minimized || w == "--minimized";
        const bool skipped = flag(file, "Hidden", false) || !flag(file, "X-GNOME-Autostart-enabled", true);
        // A nullopt from program_of compares unequal to any string, so an unparsable command
        // counts as disabled.
        settings.enabled = !skipped && program_of(exec) == executable.string();
        g_free(exec);
    }
    g_key_file_free(file);
    return settings;
}

std::expected<StartupSettings, std::string> read_startup(const fs::path& file,
                                                         const std::expected<fs::path, std::string>& executable) {
    if (!executable) return std::unexpected(executable.error());
    std::ifstream in(file, std::ios::binary);
    if (!in) return StartupSettings{};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return StartupSettings{};
    return parse_startup_entry(text.str(), *executable);
}

std::expected<void, std::string> write_startup(const fs::path& file, bool enabled, bool minimized,
                                               const std::expected<fs::path, std::string>& executable) {
    std::error_code ec;
    if (!enabled) {
        // remove returns false with no error when the file is absent, so only the error code tells
        // a failure.
        if (!fs::remove(file, ec) && ec && ec != std::errc::no_such_file_or_directory)
            return std::unexpected(file.string() + ": " + ec.message());
        return {};
    }
    // Checked only when enabling, so an entry can be removed even if the executable's path is
    // unknown.
    if (!executable) return std::unexpected(executable.error());
    fs::create_directories(file.parent_path(), ec);
    if (ec) return std::unexpected(file.parent_path().string() + ": " + ec.message());
    return core::files::write_private_file_atomic(file, startup_entry(*executable, minimized));
}

}  // namespace velto::desktop::autostart
