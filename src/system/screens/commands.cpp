/*
 * Registers the command that lets the page read the monitor layout as JSON.
 */
#include "system/screens/commands.hpp"

#include "dispatch/registry.hpp"
#include "platform/platform.hpp"
#include "system/screens/screen_info.hpp"

namespace velto::system::screens {

void register_screens_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::ScreenInfo);
    registry.add("get_screen_configuration",
                 [](dispatch::CommandContext& ctx) -> std::expected<nlohmann::ordered_json, core::CommandError> {
                     // The pointer may be null; the reader answers that with an error, which goes
                     // to the page like the others.
                     auto config = get_windows_screen_config(ctx.platform.screens.get());
                     if (!config) return std::unexpected(core::CommandError::from_text(std::move(config.error())));
                     return to_json(*config);
                 });
}

}  // namespace velto::system::screens
