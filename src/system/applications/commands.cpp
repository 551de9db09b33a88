/*
 * Binds the two application commands to the launch and path-search functions. Each handler calls
 * its function synchronously and returns the result, or passes the failure text through failure(),
 * which logs it and makes it the command's error.
 */
#include "system/applications/commands.hpp"

#include <thread>

#include "core/logging.hpp"
#include "dispatch/registry.hpp"
#include "platform/platform.hpp"
#include "system/applications/launch.hpp"
#include "system/applications/paths.hpp"

namespace velto::system::applications {

namespace {

using dispatch::CommandContext;

// The text is logged before it is moved into the error; the other order would log a string already
// given away.
core::CommandError failure(std::string text) {
    core::Logger::log(core::LogCategory::Error, text);
    return core::CommandError::from_text(std::move(text));
}

}  // namespace

void register_applications_commands(dispatch::CommandSet& commands, std::filesystem::path search_root) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Application);
    registry.add(
        "execute_application_launch",
        [](CommandContext& ctx,
           const ApplicationLaunchParameters& parameters) -> std::expected<nlohmann::ordered_json, core::CommandError> {
            LaunchTools tools;
            // A borrowed pointer, which may be null; the launch then fails with its own text. It
            // is used only during this call, while ctx is alive.
            tools.processes = ctx.platform.processes.get();
            // The command's own task waits out the pauses; nothing else runs on it.
            tools.pause = [](std::uint64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
            auto launched = run_application_launch(parameters, tools);
            if (!launched) return std::unexpected(failure(std::move(launched.error())));
            return launched->to_json();
        });
    registry.add("search_application_path",
                 [root = std::move(search_root)](CommandContext&,
                                                 const std::string& name) -> std::expected<std::string, core::CommandError> {
                     auto found = search_application_path(name, root);
                     if (!found) return std::unexpected(failure(std::move(found.error())));
                     return std::move(*found);
                 });
}

}  // namespace velto::system::applications
