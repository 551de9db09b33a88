/*
 * Registers the two commands that read and change the start-with-session setting. Each call works
 * out the entry's path and the executable afresh and hands them to read_startup or write_startup,
 * so a changed environment takes effect at the next call and no state is kept here.
 */
#include "desktop/autostart/commands.hpp"

#include "core/files.hpp"
#include "desktop/autostart/autostart.hpp"

namespace velto::desktop::autostart {

void register_autostart_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Startup);

    registry.add("get_launch_at_startup",
                 [](dispatch::CommandContext&) -> std::expected<nlohmann::ordered_json, std::string> {
                     auto file = autostart_file(process_environment());
                     if (!file) return std::unexpected(std::move(file.error()));
                     auto settings = read_startup(*file, core::files::running_executable());
                     if (!settings) return std::unexpected(std::move(settings.error()));
                     return to_json(*settings);
                 });

    registry.add("set_launch_at_startup",
                 [](dispatch::CommandContext&, bool enabled, bool minimized) -> std::expected<void, std::string> {
                     auto file = autostart_file(process_environment());
                     if (!file) return std::unexpected(std::move(file.error()));
                     // The executable's error is passed on unopened, because disabling succeeds
                     // without that path.
                     return write_startup(*file, enabled, minimized, core::files::running_executable());
                 });
}

}  // namespace velto::desktop::autostart
