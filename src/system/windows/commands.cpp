/*
 * Registers the window-action command, whose handler turns a decoded parameter record into a run
 * of the action and the outcome into JSON or a command error.
 */
#include "system/windows/commands.hpp"

#include "dispatch/registry.hpp"
#include "platform/platform.hpp"

namespace velto::system::windows {

void register_windows_commands(dispatch::CommandSet& commands, Timing timing) {
    dispatch::Registry registry = commands.registry(dispatch::Family::System);
    registry.add("execute_system_action",
                 [timing = std::move(timing)](dispatch::CommandContext& ctx, const SystemActionParameters& parameters)
                     -> std::expected<nlohmann::ordered_json, core::CommandError> {
                     // The closure keeps its own `timing` past registration; the window pointer is
                     // fetched anew for each call, and a null one ends in a failure text.
                     auto outcome = run_system_action(parameters, WindowHands{ctx.platform.windows.get(), timing});
                     if (!outcome) return std::unexpected(core::CommandError::from_text(outcome.error()));
                     return to_json(*outcome);
                 });
}

}  // namespace velto::system::windows
