// The program's entry: its start-up steps, in their order. How each step joins the parts is
// in startup/wiring.hpp.

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/kv_store.hpp"
#include "app/services/single_instance.hpp"
#include "app/shell/paths.hpp"
#include "app/shell/shell.hpp"
#include "app/startup/app_context.hpp"
#include "app/startup/setup.hpp"
#include "app/startup/wiring.hpp"
#include "core/executions.hpp"
#include "core/launch.hpp"
#include "core/logging.hpp"
#include "core/managed_state.hpp"
#include "core/panic.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/registry.hpp"
#include "engine/catalogue.hpp"
#include "engine/held_input.hpp"
#include "families/families.hpp"
#include "platform/platform.hpp"
#include "storage/app_database.hpp"

namespace {

using namespace velto;

constexpr int kFatalExit = 101;

[[noreturn]] void fatal(const std::string& message) {
    try {
        throw core::Panic(message);
    } catch (...) {
        core::diagnostics::report_panic(std::current_exception());
    }
    core::logging::flush();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(kFatalExit);
}

int run(int argc, char** argv) {
    // 0. Few malloc arenas for the shell's many threads, before the first one starts.
    app::startup::limit_malloc_arenas();

    // 1. Faults are reported from the very start.
    core::diagnostics::install_panic_hook();

    // 2. The global shortcut manager and this process's own desktop launch.
    auto shortcuts = std::make_unique<core::NativeShortcutManager>();
    std::vector<std::string> args(argv, argv + argc);
    std::optional<core::DesktopMacroLaunch> launch = core::parse_desktop_macro_launch(args);

    // 3. One instance per user: a later start hands its command line over and ends here.
    const app::startup::DataDirSource data_dir = [] {
        return app::shell::app_data_dir_from(app::shell::process_environment());
    };
    std::optional<app::services::SingleInstance> instance = app::startup::claim_single_instance(data_dir);

    // 4. Managed state, for the life of the process.
    auto executions = std::make_unique<core::ExecutionManager>();
    auto pending_launch = std::make_unique<core::PendingDesktopLaunch>(std::move(launch));
    auto pending_update = std::make_unique<core::PendingUpdate>();
    auto stores = std::make_unique<app::services::KvStoreRegistry>(data_dir().value_or(std::filesystem::path()));

    // 5. The commands: every family that is built registers its own.
    auto commands = std::make_unique<dispatch::CommandSet>();
    app::startup::register_command_families(*commands);

    // 6. The application context, on a thread with a large stack.
    auto context = app::startup::build_app_context(app::assets::frontend_assets());
    if (!context) {
        std::fprintf(stderr, "velto: creation of the generated application context failed: %s\n", context.error().c_str());
        fatal("creation of the generated application context failed: " + context.error());
    }

    // 7. The toolkit and the shell with its windows, then the platform, routes and commands.
    //    The windows come first: their web process starts and loads the page while the rest
    //    is made, and nothing the page sends is read before the main loop runs.
    if (!app::startup::start_toolkit(argc, argv)) fatal("running the application failed: cannot open the display");
    auto owned_shell = std::make_unique<app::shell::Shell>(app::startup::shell_options(*context, data_dir, *stores));
    app::shell::Shell& shell = *owned_shell;
    if (auto created = app::startup::create_windows(shell, *context); !created)
        fatal("running the application failed: " + created.error());
    std::unique_ptr<platform::Platform> os = platform::make_platform();
    // What runs hold is recorded, so that a start after a kill lets go of what was left down.
    std::unique_ptr<engine::HeldInputRecord> held_record;
    if (auto dir = data_dir()) held_record = engine::HeldInputRecord::start(*os, *dir / "held-input.json");
    auto catalogue = std::make_unique<engine::Catalogue>();
    families::equip_catalogue(*catalogue);
    app::startup::route_plugins(shell, *stores);
    auto database = std::make_unique<storage::AppDatabase>(shell);
    auto dispatcher = app::startup::connect_commands(
        shell, *commands, {*executions, *pending_launch, *shortcuts, *pending_update, *os, *catalogue, *database});

    // 8. Later starts of the program talk to this one from now on.
    if (instance) app::startup::listen_for_later_starts(*instance, shell);

    // 9. The set-up step, then the main loop until the program quits.
    core::diagnostics::run_guarded(
        [&] { app::startup::setup_app(shell, app::startup::setup_inputs(args, *pending_launch, *context, *os)); });
    gtk_main();
    // The loop only ends through quitting, which does not come back here.
    core::logging::flush();
    std::fflush(stdout);
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (...) {
        core::diagnostics::report_panic(std::current_exception());
        core::logging::flush();
        std::fflush(stdout);
        _exit(kFatalExit);
    }
}
