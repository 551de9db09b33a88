#pragma once
// The global hot-key handler installed at start-up (F9 and the stored shortcuts).

#include <expected>
#include <string>

#include "app/shell/shell.hpp"
#include "engine/program_run.hpp"

namespace velto::core {
class NativeShortcutManager;
}

namespace velto::app::windows {

// What the handler runs targets with, handed over when the commands are connected (before
// the set-up step); they live as long as the process.
void prepare_global_shortcut_handler(shell::Shell& shell, engine::RunServices services,
                                     core::NativeShortcutManager& shortcuts);

// Starts the hot-key listener with the handler at once, so the page's first registrations
// find it running, and registers F9 on a thread of its own: the UI thread never waits for
// the listener. Errors: "Plugin init error: {}" when the listener cannot start (or nothing
// was prepared). A failure to register F9 is logged as "Failed to setup global shortcut
// handler: Failed to register F9 shortcut: {}".
std::expected<void, std::string> setup_global_shortcut_handler(shell::Shell& shell);

}  // namespace velto::app::windows
