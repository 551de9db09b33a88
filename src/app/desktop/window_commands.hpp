#pragma once
// The main window's commands: show, hide, minimize, maximize or restore, drag, close request
// and quitting. They run on the UI thread and fail with a plain text.

#include "dispatch/registry.hpp"
#include "shell/shell.hpp"

namespace velto::shell {

void register_window_commands(dispatch::Registry& registry, Shell& shell);

}  // namespace velto::shell
