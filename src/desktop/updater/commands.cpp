/*
 * Finds and installs program updates using the settings stored in the database. A check puts what
 * it found into the pending slot of the command context, and a later install takes it from there,
 * which is how the two commands are linked. Installing keeps a fixed order: no run in progress,
 * update taken, package downloaded and verified, runs counted again, executable replaced, program
 * restarted. Each command builds its own updater, so a changed setting applies from the next call.
 */
#include "desktop/updater/commands.hpp"

#include <fmt/format.h>

#include "core/app.hpp"
#include "core/executions.hpp"
#include "core/logging.hpp"
#include "core/managed_state.hpp"
#include "core/text.hpp"
#include "core/version.hpp"
#include "dispatch/context.hpp"
#include "storage/settings.hpp"

namespace velto::desktop::updater {

namespace {

using dispatch::CommandContext;

constexpr std::string_view kProgressEvent = "update-download-progress";

std::string current_version_of(const Installation& installation) {
    return installation.current_version.empty() ? std::string(core::kVersion) : installation.current_version;
}

// Three cases read as unset: the lookup failed, no value is stored, or the value is only
// whitespace. The trim serves the test alone, so a value with spaces around it comes back with
// them.
std::optional<std::string> setting(storage::AppDatabase& database, std::string_view key) {
    auto value = storage::settings::get_setting(database, key);
    if (!value || !*value || core::trim_unicode_whitespace(**value).empty()) return std::nullopt;
    return **value;
}

}  // namespace

core::CommandError updater_error(std::string_view stage, std::string_view failure) {
    std::string message = fmt::format("Update {} failed: {}", stage, failure);
    core::Logger::log(core::LogCategory::Error, message);
    return core::CommandError(core::ErrorCategory::SystemError, std::move(message));
}

std::expected<void, core::CommandError> ensure_no_execution_running(std::size_t running) {
    if (running == 0) return {};
    return std::unexpected(core::CommandError(core::ErrorCategory::InvalidParameters, "executions_running"));
}

Settings settings_from(storage::AppDatabase& database) {
    Settings settings;
    if (auto endpoint = setting(database, kEndpointSetting)) settings.endpoint = std::move(*endpoint);
    if (auto ca = setting(database, kCaFileSetting)) settings.ca_file = std::move(*ca);
    if (auto key = setting(database, kPublicKeySetting)) settings.public_key = std::move(*key);
    return settings;
}

std::expected<std::optional<nlohmann::ordered_json>, core::CommandError> check_for_update(CommandContext& ctx,
                                                                                          const Installation& installation) {
    auto updater = Updater::create(settings_from(ctx.database), current_version_of(installation));
    if (!updater) return std::unexpected(updater_error("setup", updater.error()));
    auto answer = updater->check();
    if (!answer) return std::unexpected(updater_error("check", answer.error()));
    std::optional<nlohmann::ordered_json> result;
    if (*answer) result = (*answer)->describe();
    // Reached only after a successful answer, so a failed check leaves an earlier find in place
    // while an answer without an update clears it. The caller gets describe(); the slot gets
    // to_json(), the form install_update reads back.
    ctx.pending_update.set(*answer ? std::optional<nlohmann::json>((*answer)->to_json()) : std::nullopt);
    return result;
}

std::expected<void, core::CommandError> install_update(CommandContext& ctx, const Installation& installation) {
    // Tested before the take, so this refusal leaves the update pending.
    if (auto idle = ensure_no_execution_running(ctx.executions.running_count()); !idle)
        return std::unexpected(std::move(idle.error()));
    // Taking empties the slot. From here a failed setup, download or replacement needs a new check
    // before the next install; only the refusal after the download puts the update back.
    std::optional<nlohmann::json> taken = ctx.pending_update.take();
    std::optional<Update> update = taken ? Update::from_json(*taken) : std::nullopt;
    if (!update)
        return std::unexpected(
            core::CommandError(core::ErrorCategory::InvalidParameters, "No update is waiting to be installed"));

    auto updater = Updater::create(settings_from(ctx.database), current_version_of(installation));
    if (!updater) return std::unexpected(updater_error("install", updater.error()));
    // The path is settled before the download, so failing to find it costs no transfer.
    auto executable = installation.executable ? installation.executable() : running_executable();
    if (!executable) return std::unexpected(updater_error("install", executable.error()));

    core::App& app = ctx.app;
    // A total that is not known is sent as null, so the key is present in each event.
    auto progress = [&app](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
        nlohmann::ordered_json payload;
        payload["downloaded"] = downloaded;
        payload["total"] = total ? nlohmann::ordered_json(*total) : nlohmann::ordered_json(nullptr);
        try {
            (void)app.emit(kProgressEvent, payload);
        } catch (...) {
            // A page that cannot be told does not stop the download.
        }
    };
    auto package = updater->download_verified(*update, progress);
    if (!package) return std::unexpected(updater_error("install", package.error()));
    // A run that started during the download would be cut off by the restart: it is
    // refused as at the start, and the update waits for the next attempt.
    if (auto idle = ensure_no_execution_running(ctx.executions.running_count()); !idle) {
        ctx.pending_update.set(std::move(taken));
        return std::unexpected(std::move(idle.error()));
    }
    // Only a verified package gets this far, and no earlier step writes to the executable.
    if (auto installed = replace_executable(*executable, *package); !installed)
        return std::unexpected(updater_error("install", installed.error()));

    // Logged before the restart, because a successful default restart does not return here.
    core::Logger::log(core::LogCategory::System, fmt::format("Update {} installed, restarting", update->version));
    const std::string failure = installation.restart ? installation.restart(*executable)
                                                     : restart_as(*executable, restart_arguments(own_arguments()));
    if (!failure.empty()) return std::unexpected(updater_error("install", failure));
    return {};
}

// Each handler captures its own copy of the installation, so the caller's object need not outlive
// this call.
void register_app_update_commands(dispatch::CommandSet& commands, Installation installation) {
    dispatch::Registry registry = commands.registry(dispatch::Family::AppUpdate);
    registry.add("check_for_update", [installation](CommandContext& ctx) { return check_for_update(ctx, installation); });
    registry.add("install_update", [installation](CommandContext& ctx) { return install_update(ctx, installation); });
}

}  // namespace velto::desktop::updater
