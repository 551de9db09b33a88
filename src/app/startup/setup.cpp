#include "app/startup/setup.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "app/shell/paths.hpp"
#include "app/shell/shell_log.hpp"
#include "app/windows/global_shortcuts.hpp"
#include "app/windows/icon.hpp"
#include "app/windows/windows.hpp"
#include "core/launch.hpp"
#include "core/logging.hpp"
#include "core/panic.hpp"
#include "core/thread.hpp"

namespace velto::app::startup {

bool limits_malloc_arenas(const char* malloc_arena_max, const char* glibc_tunables) {
    if (malloc_arena_max != nullptr && *malloc_arena_max != '\0') return false;
    return glibc_tunables == nullptr ||
           std::string_view(glibc_tunables).find("glibc.malloc.arena_max=") == std::string_view::npos;
}

void limit_malloc_arenas() {
    if (limits_malloc_arenas(std::getenv("MALLOC_ARENA_MAX"), std::getenv("GLIBC_TUNABLES")))
        mallopt(M_ARENA_MAX, kMallocArenas);
}

bool starts_hidden(const std::vector<std::string>& args, const core::PendingDesktopLaunch& pending) {
    return std::find(args.begin(), args.end(), "--minimized") != args.end() || pending.has_pending();
}

void setup_app(shell::Shell& shell, const SetupInputs& inputs) {
    // 1. The log file; without an application-data folder this run logs to the console only.
    //    The folder holds what macros typed: it is made (or tightened to) the user's alone first.
    if (auto dir = shell.app_data_dir()) {
        if (auto made = shell::make_private_folder(*dir); !made) shell::log_error(made.error());
        if (auto opened = core::logging::init_file_logging(*dir / "logs"); !opened)
            shell::log_error("Failed to open the log file: " + opened.error().message());
    }

    // 2. From here on a panic also reaches the page, and notifications can activate us.
    core::diagnostics::register_app_handle(shell);
    core::register_activation_handle(shell);

    // 3. Start hidden for "--minimized" and for a launch from a desktop shortcut.
    if (inputs.pending && starts_hidden(inputs.args, *inputs.pending)) {
        if (GtkWindow* main = shell.window(windows::kMainLabel)) gtk_widget_hide(GTK_WIDGET(main));
    }

    // 4. The window icon.
    GtkWindow* main = shell.window(windows::kMainLabel);
    GdkPixbuf* icon = inputs.context && !inputs.context->default_icon.empty()
                          ? windows::icon_pixbuf(inputs.context->default_icon)
                          : nullptr;
    if (icon && main) {
        gtk_window_set_icon(main, icon);
    } else if (!icon && inputs.context && !inputs.context->default_icon.empty()) {
        shell::log_error("Failed to set the main window icon: the icon pixels are not 32 x 32 RGBA");
    } else {
        shell::log_error("Main window icon could not be applied: icon or window missing");
    }
    if (icon) g_object_unref(icon);

    // 5. The tray.
    if (inputs.setup_tray) {
        if (auto tray = inputs.setup_tray(shell); !tray) shell::log_error("Failed to setup tray icon: " + tray.error());
    }

    // 6. Global shortcuts.
    if (auto shortcuts = windows::setup_global_shortcut_handler(shell); !shortcuts)
        shell::log_error("Failed to setup global shortcut handler: " + shortcuts.error());

    // 7. The overlay, a little later and off the UI thread's start-up path.
    auto overlay = core::Thread::start({.name = "velto-overlay"}, [&shell, delay = inputs.overlay_delay] {
        std::this_thread::sleep_for(delay);
        std::expected<void, std::string> created;
        shell.run_on_ui([&] { created = windows::initialize_macro_overlay(shell); });
        if (created) shell::log_system("Macro overlay window initialized");
        else shell::log_error("Failed to initialize macro overlay: " + created.error());
    });
    if (overlay) overlay->detach();
    else shell::log_error("Failed to initialize macro overlay: " + overlay.error());
}

void on_second_instance(shell::Shell& shell, const std::vector<std::string>& args, const std::string&) {
    if (auto launch = core::parse_desktop_macro_launch(args)) {
        // The page decides what to show for it.
        (void)shell.emit("desktop-macro-launch-requested", launch->to_json());
        return;
    }
    shell.show_and_focus(windows::kMainLabel);
}

}  // namespace velto::app::startup
