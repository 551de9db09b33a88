#pragma once
// Velto's own windows that are on screen now (the main window, the overlay, the recording
// windows), by X window id, as the shell maps and unmaps them. Screen searches leave them
// out of the picture so that a macro never finds, and clicks, its own editor. The list
// holds ids only and knows nothing of the toolkit; it is safe from any thread.

#include <vector>

#include "platform/window_list.hpp"

namespace velto::platform::own_windows {

void shown(WindowId id);
void hidden(WindowId id);
// The ids shown now, in the order they were first shown.
std::vector<WindowId> on_screen();

}  // namespace velto::platform::own_windows
