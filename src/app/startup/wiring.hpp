#pragma once
// How the program's parts are joined at start-up. main.cpp calls these in its numbered
// order (the step each belongs to is given); what joins what, and why, is here.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/kv_store.hpp"
#include "app/services/single_instance.hpp"
#include "app/shell/shell.hpp"
#include "app/startup/app_context.hpp"
#include "app/startup/setup.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/registry.hpp"
#include "platform/platform.hpp"
#include "storage/app_database.hpp"

namespace velto::core {
class ExecutionManager;
class NativeShortcutManager;
class PendingDesktopLaunch;
class PendingUpdate;
}  // namespace velto::core

namespace velto::engine {
class Catalogue;
}

namespace velto::app::startup {

using DataDirSource = std::function<std::expected<std::filesystem::path, std::string>()>;

// 3. One instance per user, before anything is opened. Does not come back when this start
// handed its command line to the running Velto (exit 0), or when another Velto holds the
// lock but did not take it (exit 1: a second full instance would run the same hot keys,
// schedules and database). Nothing, logged, when the check itself could not be made; the
// start then goes on without it.
std::optional<services::SingleInstance> claim_single_instance(const DataDirSource& data_dir);

// 5. Every command family of the one list (families/families.hpp) registers its own rows,
// with the shell's facts for the diagnostic report; the others stay "not available yet".
void register_command_families(dispatch::CommandSet& commands);

// 7. Xlib made safe for several threads, the toolkit, then the X error handler in front of
// GDK's. False when the display cannot be opened.
bool start_toolkit(int& argc, char**& argv);

// 7. Page storage under the data and cache folders, automation when WebKitWebDriver started
// the process, and a quit that first lets the store files finish what the page asked.
shell::ShellOptions shell_options(const AppContext& context, DataDirSource data_dir, services::KvStoreRegistry& stores);

// 7. Store files are served off the UI thread, dialogs on it.
void route_plugins(shell::Shell& shell, services::KvStoreRegistry& stores);

// What command bodies are given, owned by main for the life of the process.
struct ProgramState {
    core::ExecutionManager& executions;
    core::PendingDesktopLaunch& pending_launch;
    core::NativeShortcutManager& shortcuts;
    core::PendingUpdate& pending_update;
    platform::Platform& platform;
    const engine::Catalogue& catalogue;
    storage::AppDatabase& database;
};

// 7. The window and lifecycle commands join the table, and the page's program commands go to the
// returned dispatcher, which must live as long as the shell.
std::unique_ptr<dispatch::Dispatcher> connect_commands(shell::Shell& shell, dispatch::CommandSet& commands,
                                                       const ProgramState& state);

// 7. The windows of the application context, in its order; the first failure is returned.
std::expected<void, std::string> create_windows(shell::Shell& shell, const AppContext& context);

// 8. A later start's command line reaches on_second_instance on the UI thread.
void listen_for_later_starts(services::SingleInstance& instance, shell::Shell& shell);

// 9. The set-up step's inputs; the tray is made through the platform.
SetupInputs setup_inputs(std::vector<std::string> args, core::PendingDesktopLaunch& pending, const AppContext& context,
                         platform::Platform& platform);

}  // namespace velto::app::startup
