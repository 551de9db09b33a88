#pragma once
// Where the shell keeps its files, derived from the environment like every XDG program.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velto::app::shell {

using EnvLookup = std::function<std::optional<std::string>(const char*)>;
EnvLookup process_environment();

// $XDG_DATA_HOME/com.velto.app; $HOME/.local/share/com.velto.app when XDG_DATA_HOME is unset,
// empty or relative (which the XDG rules say to ignore).
std::expected<std::filesystem::path, std::string> app_data_dir_from(const EnvLookup& env);
// $XDG_CACHE_HOME/com.velto.app, with the same rules and ~/.cache as the fallback.
std::expected<std::filesystem::path, std::string> app_cache_dir_from(const EnvLookup& env);

// Makes a folder of the application-data tree (the folder itself, WebKit's) the user's
// alone: created 0700 with any missing parent, or tightened to 0700 when it is a real
// folder of ours that an earlier version left open to others.
std::expected<void, std::string> make_private_folder(const std::filesystem::path& dir);

// The folder of the page channel's module: "page-module" beside the executable, when the
// module is there; empty otherwise.
std::filesystem::path page_module_dir();

}  // namespace velto::app::shell
