#pragma once
// The main window's commands (show, hide, minimize, maximize or restore, drag, close
// request) and the macro overlay's (show, hide, toggle, visibility, corner), run on the UI
// thread and failing with a plain text; and quitting.

#include "app/shell/shell.hpp"
#include "dispatch/registry.hpp"

namespace velto::app::windows {

void register_window_commands(dispatch::CommandSet& commands, shell::Shell& shell);
void register_app_lifecycle_commands(dispatch::CommandSet& commands);

}  // namespace velto::app::windows
