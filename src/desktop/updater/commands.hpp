#pragma once
// The update commands: check_for_update keeps what the endpoint offers as the pending
// update, install_update takes it, downloads and verifies it, replaces the executable and
// restarts the program.

#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "desktop/updater/updater.hpp"
#include "dispatch/registry.hpp"
#include "storage/app_database.hpp"

namespace velto::desktop::updater {

// What the commands replace and how the program starts again; tests point them at a
// copy and a callback.
struct Installation {
    // The executable to replace; empty: the running one.
    std::function<std::expected<std::filesystem::path, std::string>()> executable;
    // Starts the installed executable in place of this process, answering why it could not
    // (an empty text: the restart is under way). Empty: exec of the new file with this
    // process's arguments, which only comes back on failure.
    std::function<std::string(const std::filesystem::path& executable)> restart;
    // The version being run; empty: this build's.
    std::string current_version;
};

// "Update {stage} failed: {failure}", logged as an error, category system_error.
core::CommandError updater_error(std::string_view stage, std::string_view failure);
// Nothing when no run is in progress, else "executions_running" (invalid_parameters).
std::expected<void, core::CommandError> ensure_no_execution_running(std::size_t running);

// The settings from the database; a setting that cannot be read, or is empty, keeps its
// default.
Settings settings_from(storage::AppDatabase& database);

std::expected<std::optional<nlohmann::ordered_json>, core::CommandError> check_for_update(dispatch::CommandContext& ctx,
                                                                                          const Installation& installation);
std::expected<void, core::CommandError> install_update(dispatch::CommandContext& ctx, const Installation& installation);

void register_app_update_commands(dispatch::CommandSet& commands, Installation installation = {});

}  // namespace velto::desktop::updater
