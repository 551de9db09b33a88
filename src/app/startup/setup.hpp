#pragma once
// The set-up step run once on the UI thread after the shell opened its windows, and the
// hand-off from a second start of the program.

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/shell.hpp"
#include "app/startup/app_context.hpp"
#include "core/executions.hpp"

namespace velto::app::startup {

// At most this many malloc arenas in the shell's process. glibc gives each thread that
// allocates an arena of its own, up to eight a core, each keeping what was freed in it: some
// 2 MiB at start-up for threads that mostly wait. Two keep the UI thread apart from the rest.
inline constexpr int kMallocArenas = 2;

// Whether the shell sets that limit: not when the user chose one, through MALLOC_ARENA_MAX
// or glibc.malloc.arena_max in GLIBC_TUNABLES (each given as its value, or null when unset).
bool limits_malloc_arenas(const char* malloc_arena_max, const char* glibc_tunables);

// 0. The limit, before any thread starts (a thread that allocated keeps its arena).
void limit_malloc_arenas();

// "--minimized" given (exactly), or a desktop macro launch waits for the page.
bool starts_hidden(const std::vector<std::string>& args, const core::PendingDesktopLaunch& pending);

struct SetupInputs {
    std::vector<std::string> args;  // this process's command line, program path first
    core::PendingDesktopLaunch* pending = nullptr;
    const AppContext* context = nullptr;
    // Builds the tray icon; unset when this build has none.
    std::function<std::expected<void, std::string>(shell::Shell&)> setup_tray;
    // The overlay is created this long after set-up.
    std::chrono::milliseconds overlay_delay{500};
};

// Log file, application handle, start hidden, window icon, tray, global shortcuts and the
// delayed overlay, in this order. No failure stops start-up; each is logged.
void setup_app(shell::Shell& shell, const SetupInputs& inputs);

// A later start of the program handed over its command line: a macro launch goes to the page
// as "desktop-macro-launch-requested"; anything else brings the main window forward.
void on_second_instance(shell::Shell& shell, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace velto::app::startup
