#pragma once
// get_launch_at_startup and set_launch_at_startup.

#include "dispatch/registry.hpp"

namespace velto::desktop::autostart {

void register_autostart_commands(dispatch::CommandSet& commands);

}  // namespace velto::desktop::autostart
