#pragma once
// The window-action command of the page transport ("execute_system_action"). `timing`
// paces the settle pauses of the actions; the default is the system clock.

#include "system/windows/window_actions.hpp"

namespace velto::dispatch {
class CommandSet;
}

namespace velto::system::windows {

void register_windows_commands(dispatch::CommandSet& commands, Timing timing = {});

}  // namespace velto::system::windows
