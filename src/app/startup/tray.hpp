#pragma once
// The tray icon of the running program, built through the platform layer and kept for the
// life of the process.

#include <expected>
#include <string>

#include "platform/tray.hpp"
#include "shell/shell.hpp"
#include "startup/app_context.hpp"

namespace velto::shell {

// Open the main window, show or hide the overlay, or ask the page to quit
// ("velto-quit-requested"). The factory is the system's tray unless a test passes its own.
std::expected<void, std::string> setup_tray(Shell& shell, const AppContext& context,
                                            const platform::TrayFactory& factory = platform::create_tray);

}  // namespace velto::shell
