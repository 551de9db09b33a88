#pragma once
// Starting with the user's session. The setting lives outside the database, as the session
// reads it: the autostart entry $XDG_CONFIG_HOME/autostart/velto.desktop, whose Exec line is
// this program's path in double quotes, followed by "--minimized" to start hidden.

#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velto::desktop::autostart {

struct StartupSettings {
    bool enabled = false;
    bool minimized = false;
    bool operator==(const StartupSettings&) const = default;
};

// {"enabled", "minimized"}, in this order.
nlohmann::ordered_json to_json(const StartupSettings& settings);

using EnvLookup = std::function<std::optional<std::string>(const char*)>;
EnvLookup process_environment();

// $XDG_CONFIG_HOME/autostart/velto.desktop; $HOME/.config/… when XDG_CONFIG_HOME is unset,
// empty or relative (which the XDG rules say to ignore). An error text without either.
std::expected<std::filesystem::path, std::string> autostart_file(const EnvLookup& env);

// The entry written for this executable.
std::string startup_entry(const std::filesystem::path& executable, bool minimized);

// What a stored entry says. enabled: its command starts exactly this executable and the
// session has not been told to skip it (Hidden, X-GNOME-Autostart-enabled=false);
// minimized: the Exec value, split at white space, holds the word "--minimized". Text that
// is not an entry says neither.
StartupSettings parse_startup_entry(std::string_view text, const std::filesystem::path& executable);

// The stored state: no entry, or one that cannot be read, is {false, false}. Fails only when
// the executable's path is unknown.
std::expected<StartupSettings, std::string> read_startup(
    const std::filesystem::path& file, const std::expected<std::filesystem::path, std::string>& executable);

// enabled: writes the entry (atomically, creating the autostart folder); otherwise removes
// it, an absent entry counting as removed. A failure is the system's reason.
std::expected<void, std::string> write_startup(const std::filesystem::path& file, bool enabled, bool minimized,
                                               const std::expected<std::filesystem::path, std::string>& executable);

}  // namespace velto::desktop::autostart
