#include "app/startup/wiring.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/services/dialogs.hpp"
#include "app/shell/paths.hpp"
#include "app/shell/shell_log.hpp"
#include "app/windows/global_shortcuts.hpp"
#include "app/windows/tray_menu.hpp"
#include "app/windows/window_commands.hpp"
#include "app/windows/windows.hpp"
#include "core/logging.hpp"
#include "core/panic.hpp"
#include "desktop/notifications/display.hpp"
#include "engine/program_run.hpp"
#include "families/families.hpp"
#include "platform/linux/x11/process.hpp"
#include "support/support_commands.hpp"

namespace velto::app::startup {

namespace {

constexpr int kHandOffFailedExit = 1;
// How long quitting waits for store files still being written.
constexpr auto kStoreDrainLimit = std::chrono::seconds(5);

// The set-up step opens the log file; a failure before it is written there too, since a
// start from a launcher has no terminal to show it.
void open_log_file_early(const std::expected<std::filesystem::path, std::string>& dir) {
    if (!dir) return;
    if (auto made = shell::make_private_folder(*dir); !made) return;
    (void)core::logging::init_file_logging(*dir / "logs");
}

// The web engine's version and the desktop's scale, for the diagnostic report.
support::SupportShellFacts support_shell_facts() {
    support::SupportShellFacts facts;
    facts.web_engine_version = [] {
        return std::optional<std::string>(std::to_string(webkit_get_major_version()) + "." +
                                          std::to_string(webkit_get_minor_version()) + "." +
                                          std::to_string(webkit_get_micro_version()));
    };
    facts.display_scale = [](core::App& app) {
        std::optional<double> scale;
        app.run_on_ui([&scale] {
            GdkDisplay* display = gdk_display_get_default();
            if (display == nullptr) return;
            GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
            if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
            if (monitor != nullptr) scale = gdk_monitor_get_scale_factor(monitor);
        });
        return scale;
    };
    return facts;
}

}  // namespace

std::optional<services::SingleInstance> claim_single_instance(const DataDirSource& data_dir) {
    auto acquired = services::SingleInstance::acquire();
    if (acquired) {
        if (!acquired->is_primary()) {
            std::fflush(stdout);
            _exit(0);
        }
        return std::move(*acquired);
    }
    if (acquired.error().held_elsewhere) {
        const std::string message =
            "Velto is already running but did not take this start's command line; this start ends: " +
            acquired.error().message;
        open_log_file_early(data_dir());
        shell::log_error(message);
        std::fprintf(stderr, "velto: %s\n", message.c_str());
        core::logging::flush();
        std::fflush(stderr);
        _exit(kHandOffFailedExit);
    }
    open_log_file_early(data_dir());
    shell::log_error("Single-instance check failed, running without it: " + acquired.error().message);
    return std::nullopt;
}

void register_command_families(dispatch::CommandSet& commands) {
    families::register_command_families(commands, support_shell_facts());
}

bool start_toolkit(int& argc, char**& argv) {
    // These pages are small and mostly still: composited layers would only add a GL surface
    // to the web process (about 120 MB without a GPU) for nothing they need. A user's own
    // choice of the variable is kept.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    // The script engine's optimizing compiler takes a function after a thousand runs by
    // default. Starting a page of ours runs a hundred or so of the framework's functions that
    // often, and never again; compiling them wakes the compiler, about 5 MB of the web
    // process, for nothing. Ten thousand runs still takes in what runs on every frame of a
    // drag or a scroll within a moment.
    setenv("JSC_thresholdForOptimizeAfterWarmUp", "10000", 0);
    // Platform threads each open their own X connection while the UI thread uses GDK's.
    const bool x_threads = platform::linux::x11::init_threads();
    if (!gtk_init_check(&argc, &argv)) return false;
    platform::linux::x11::install_error_handler();
    if (!x_threads) shell::log_error("Xlib could not be made safe for several threads");
    return true;
}

shell::ShellOptions shell_options(const AppContext& context, DataDirSource data_dir, services::KvStoreRegistry& stores) {
    shell::ShellOptions options;
    options.assets = context.assets;
    if (auto dir = data_dir()) options.web_data_dir = *dir / "webview";
    if (auto cache = shell::app_cache_dir_from(shell::process_environment())) options.web_cache_dir = *cache / "webview";
    options.automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    options.page_module_dir = shell::page_module_dir();
    options.app_data_dir = std::move(data_dir);
    auto before_exit = [&stores] {
        if (!stores.drain(kStoreDrainLimit)) shell::log_error("Quitting while store files are still being written");
        core::logging::flush();
    };
    options.flush_log = before_exit;
    // Closing the main window for good ends the program (its page held no close back).
    options.on_main_window_destroyed = [before_exit] {
        before_exit();
        std::fflush(stdout);
        _exit(0);
    };
    return options;
}

void route_plugins(shell::Shell& shell, services::KvStoreRegistry& stores) {
    shell.set_plugin_route("store", [&stores](std::string_view op, nlohmann::json args, GtkWindow*, shell::Respond reply) {
        stores.post(std::string(op), std::move(args), std::move(reply));
    });
    shell.set_plugin_route("dialog", [](std::string_view op, nlohmann::json args, GtkWindow* parent, shell::Respond reply) {
        reply(services::dialog_call(op, args, parent));
    });
}

std::unique_ptr<dispatch::Dispatcher> connect_commands(shell::Shell& shell, dispatch::CommandSet& commands,
                                                       const ProgramState& state) {
    windows::register_window_commands(commands, shell);
    windows::register_app_lifecycle_commands(commands);
    // A click on a notification brings the main window forward; the message box standing
    // in for a notification is shown on the UI thread.
    desktop::notifications::activation_slot().register_handle(
        {&shell, [&shell] { shell.run_on_ui([&shell] { shell.show_and_focus(windows::kMainLabel); }); }});
    if (state.platform.notifications)
        state.platform.notifications->set_ui_runner([&shell](const std::function<void()>& fn) { shell.run_on_ui(fn); });
    dispatch::CommandContext context{shell,           state.executions,     state.pending_launch,
                                     state.shortcuts, state.pending_update, state.platform,
                                     state.catalogue, state.database};
    auto dispatcher = std::make_unique<dispatch::Dispatcher>(commands, context);
    windows::prepare_global_shortcut_handler(shell, engine::run_services(context), state.shortcuts);
    shell.set_command_handler([d = dispatcher.get()](std::string_view name, nlohmann::json args,
                                                     std::function<void(dispatch::Reply)> reply,
                                                     dispatch::Dispatcher::StreamedRespond streamed) {
        return d->dispatch(name, std::move(args), std::move(reply), std::move(streamed));
    });
    return dispatcher;
}

std::expected<void, std::string> create_windows(shell::Shell& shell, const AppContext& context) {
    for (const auto& spec : context.windows) {
        auto created = shell.create_window(spec);
        if (!created) return std::unexpected(created.error());
    }
    return {};
}

void listen_for_later_starts(services::SingleInstance& instance, shell::Shell& shell) {
    auto listening = instance.listen([&shell](std::vector<std::string> args, std::string cwd) {
        shell.post_to_ui([&shell, args = std::move(args), cwd = std::move(cwd)] {
            core::diagnostics::run_guarded([&] { on_second_instance(shell, args, cwd); });
        });
    });
    if (!listening) shell::log_error(listening.error());
}

SetupInputs setup_inputs(std::vector<std::string> args, core::PendingDesktopLaunch& pending, const AppContext& context,
                         platform::Platform& platform) {
    SetupInputs inputs;
    inputs.args = std::move(args);
    inputs.pending = &pending;
    inputs.context = &context;
    inputs.setup_tray = [&context, &platform](shell::Shell& shell) {
        return windows::setup_tray(shell, context.default_icon, platform.create_tray);
    };
    return inputs;
}

}  // namespace velto::app::startup
