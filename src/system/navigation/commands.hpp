#pragma once
// The navigation command of the page transport ("execute_system_navigation"). `timing`
// paces the gestures' fixed pauses; the default is the system clock.

#include "system/navigation/navigation.hpp"

namespace velto::dispatch {
class CommandSet;
}

namespace velto::system::navigation {

void register_navigation_commands(dispatch::CommandSet& commands, Timing timing = {});

}  // namespace velto::system::navigation
