/*
 * Connects the navigation command to the gestures: a call borrows the window and keyboard backends
 * from its context, runs the gesture and returns its outcome as JSON or as a command error.
 */
#include "system/navigation/commands.hpp"

#include "dispatch/registry.hpp"
#include "platform/platform.hpp"

namespace velto::system::navigation {

void register_navigation_commands(dispatch::CommandSet& commands, Timing timing) {
    dispatch::Registry registry = commands.registry(dispatch::Family::System);
    registry.add("execute_system_navigation",
                 [timing = std::move(timing)](dispatch::CommandContext& ctx, const SystemNavigationParameters& parameters)
                     -> std::expected<nlohmann::ordered_json, core::CommandError> {
                     // Either pointer may be null, which the gestures handle themselves. `timing`
                     // is copied, so the captured one serves later calls.
                     NavigationHands hands{ctx.platform.windows.get(), ctx.platform.keyboard.get(), timing};
                     auto outcome = run_system_navigation(parameters, hands);
                     if (!outcome) return std::unexpected(core::CommandError::from_text(outcome.error()));
                     return windows::to_json(*outcome);
                 });
}

}  // namespace velto::system::navigation
