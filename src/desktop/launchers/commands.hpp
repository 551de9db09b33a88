#pragma once
// create_macro_desktop_shortcut: a launcher on the user's desktop that runs one macro.

#include "dispatch/registry.hpp"

namespace velto::desktop::launchers {

void register_launchers_commands(dispatch::CommandSet& commands);

}  // namespace velto::desktop::launchers
