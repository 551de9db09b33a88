// The program's entry: one instance per user, the managed state and the command table, the
// application context, then the shell with its windows and the set-up step.

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/kv_store.hpp"
#include "app/services/single_instance.hpp"
#include "core/executions.hpp"
#include "core/launch.hpp"
#include "core/logging.hpp"
#include "core/managed_state.hpp"
#include "core/panic.hpp"
#include "desktop/window_commands.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/placeholders.hpp"
#include "dispatch/registry.hpp"
#include "shell/paths.hpp"
#include "shell/shell.hpp"
#include "shell/shell_log.hpp"
#include "startup/app_context.hpp"
#include "startup/setup.hpp"
#include "startup/tray.hpp"

#include "app/services/dialogs.hpp"
#include "commands/core_commands.hpp"
#include "storage/commands.hpp"
#include "macros/commands.hpp"

namespace {

using namespace velto;

constexpr int kFatalExit = 101;
// A second start whose hand-off to the running Velto failed.
constexpr int kHandOffFailedExit = 1;

[[noreturn]] void fatal(const std::string& message) {
    try {
        throw Panic(message);
    } catch (...) {
        diagnostics::report_panic(std::current_exception());
    }
    logging::flush();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(kFatalExit);
}

// The set-up step opens the log file; a failure before it is written there too, since a start
// from a launcher has no terminal to show it.
void open_log_file_early(const std::expected<std::filesystem::path, std::string>& dir) {
    if (!dir) return;
    if (auto made = shell::make_private_folder(*dir); !made) return;
    (void)logging::init_file_logging(*dir / "logs");
}

int run(int argc, char** argv) {
    // 1. Faults are reported from the very start.
    diagnostics::install_panic_hook();

    // 2. The global shortcut manager and this process's own desktop launch.
    auto shortcuts = std::make_unique<NativeShortcutManager>();
    std::vector<std::string> args(argv, argv + argc);
    std::optional<DesktopMacroLaunch> launch = parse_desktop_macro_launch(args);

    // 3. One instance per user, before anything is opened: a later start hands its command
    //    line over and ends here.
    auto data_dir = [] { return shell::app_data_dir_from(shell::process_environment()); };
    std::optional<shell::SingleInstance> instance;
    if (auto acquired = shell::SingleInstance::acquire()) {
        if (!acquired->is_primary()) {
            std::fflush(stdout);
            _exit(0);
        }
        instance.emplace(std::move(*acquired));
    } else if (acquired.error().held_elsewhere) {
        // Another Velto holds the lock but did not answer (still hung in its start, or stuck):
        // a second full instance beside it would run the same hot keys, schedules and
        // database, so this start ends, saying why where the user will look for it.
        const std::string message =
            "Velto is already running but did not take this start's command line; this start ends: " +
            acquired.error().message;
        open_log_file_early(data_dir());
        shell::log_error(message);
        std::fprintf(stderr, "velto: %s\n", message.c_str());
        logging::flush();
        std::fflush(stderr);
        _exit(kHandOffFailedExit);
    } else {
        open_log_file_early(data_dir());
        shell::log_error("Single-instance check failed, running without it: " + acquired.error().message);
    }

    // 4. Managed state, for the life of the process.
    auto executions = std::make_unique<ExecutionManager>();
    auto pending_launch = std::make_unique<PendingDesktopLaunch>(std::move(launch));
    auto pending_update = std::make_unique<PendingUpdate>();

    auto stores = std::make_unique<shell::KvStoreRegistry>(data_dir().value_or(std::filesystem::path()));

    // 5. The command table: placeholders first, then every family that is built.
    auto registry = std::make_unique<dispatch::Registry>();
    dispatch::register_placeholder_commands(*registry);
    commands::register_core_commands(*registry);
    storage::register_storage_commands(*registry);
    macros::register_macro_commands(*registry);

    // 6. The application context, on a thread with a large stack.
    auto context = shell::build_app_context(shell::frontend_assets());
    if (!context) {
        std::fprintf(stderr, "velto: creation of the generated application context failed: %s\n",
                     context.error().c_str());
        fatal("creation of the generated application context failed: " + context.error());
    }

    // 7. The shell.
    // These pages are small and mostly still: composited layers would only add a GL surface
    // to the web process (about 120 MB without a GPU) for nothing they need. A user's own
    // choice of the variable is kept.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    if (!gtk_init_check(&argc, &argv)) fatal("running the application failed: cannot open the display");
    shell::ShellOptions options;
    options.assets = context->assets;
    if (auto dir = data_dir()) options.web_data_dir = *dir / "webview";
    if (auto cache = shell::app_cache_dir_from(shell::process_environment())) options.web_cache_dir = *cache / "webview";
    options.automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    options.app_data_dir = data_dir;
    options.flush_log = [] { logging::flush(); };
    // Closing the main window for good ends the program (its page held no close back).
    options.on_main_window_destroyed = [] {
        logging::flush();
        std::fflush(stdout);
        _exit(0);
    };
    auto app = std::make_unique<shell::Shell>(std::move(options));
    shell::Shell& shell = *app;
    shell.set_plugin_route("store", [&stores](std::string_view op, nlohmann::json a, GtkWindow*,
                                              shell::Respond reply) { reply(stores->call(op, a)); });
    shell.set_plugin_route("dialog", [](std::string_view op, nlohmann::json a, GtkWindow* parent,
                                        shell::Respond reply) { reply(shell::dialog_call(op, a, parent)); });

    shell::register_window_commands(*registry, shell);
    dispatch::CommandContext command_context{shell, *executions, *pending_launch, *shortcuts, *pending_update};
    auto dispatcher = std::make_unique<dispatch::Dispatcher>(*registry, command_context);
    shell.set_command_handler([&dispatcher](std::string_view name, nlohmann::json a,
                                            std::function<void(dispatch::Reply)> reply) {
        return dispatcher->dispatch(name, std::move(a), std::move(reply));
    });

    for (const auto& spec : context->windows) {
        auto created = shell.create_window(spec);
        if (!created) fatal("running the application failed: " + created.error());
    }

    // 8. Later starts of the program talk to this one from now on.
    if (instance) {
        instance->listen([&shell](std::vector<std::string> other_args, std::string cwd) {
            shell.post_to_ui([&shell, other_args = std::move(other_args), cwd = std::move(cwd)] {
                diagnostics::run_guarded([&] { shell::on_second_instance(shell, other_args, cwd); });
            });
        });
    }

    // 9. The set-up step, then the main loop until the program quits.
    shell::SetupInputs inputs;
    inputs.args = args;
    inputs.pending = pending_launch.get();
    inputs.context = &*context;
    inputs.setup_tray = [&context](shell::Shell& s) { return shell::setup_tray(s, *context); };
    diagnostics::run_guarded([&] { shell::setup_app(shell, inputs); });

    gtk_main();
    // The loop only ends through quitting, which does not come back here; nothing else to do.
    logging::flush();
    std::fflush(stdout);
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (...) {
        diagnostics::report_panic(std::current_exception());
        logging::flush();
        std::fflush(stdout);
        _exit(kFatalExit);
    }
}
