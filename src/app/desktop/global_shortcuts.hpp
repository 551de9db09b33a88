#pragma once
// The global hot-key handler installed at start-up (F9 and the stored shortcuts).

#include <expected>
#include <string>

#include "shell/shell.hpp"

namespace velto::shell {

// Errors: "Plugin init error: {}" when the hot-key listener cannot start, "Failed to parse F9
// shortcut: {}", "Failed to register F9 shortcut: {}".
std::expected<void, std::string> setup_global_shortcut_handler(Shell& shell);

}  // namespace velto::shell
