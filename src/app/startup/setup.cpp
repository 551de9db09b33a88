#include "app/startup/setup.hpp"

#include <algorithm>
#include <chrono>

#include "app/shell/paths.hpp"
#include "app/shell/shell_log.hpp"
#include "app/windows/global_shortcuts.hpp"
#include "app/windows/icon.hpp"
#include "app/windows/windows.hpp"
#include "core/launch.hpp"
#include "core/logging.hpp"
#include "core/panic.hpp"

namespace velto::app {

bool starts_hidden(const std::vector<std::string>& args, const PendingDesktopLaunch& pending) {
    return std::find(args.begin(), args.end(), "--minimized") != args.end() || pending.has_pending();
}

namespace {

// The overlay's view is a second copy of the page in the main view's web process: made
// while the main page still loads, its page would be parsed and run in the same process
// at the same time, and the main page's load would wait for it. It is made `delay` after
// the main page has loaded, or after kOverlayLatest should that page never finish.
constexpr std::chrono::milliseconds kOverlayLatest{10000};

struct OverlayStart {
    Shell* shell;
    std::chrono::milliseconds delay;
    WebKitWebView* main = nullptr;
    gulong on_load = 0;
    guint timer = 0;
    guint latest = 0;
};

guint timeout_source(std::chrono::milliseconds after, GSourceFunc fn, OverlayStart* start) {
    return g_timeout_add(static_cast<guint>(std::max<std::chrono::milliseconds::rep>(0, after.count())), fn, start);
}

gboolean create_overlay(gpointer data) {
    auto* start = static_cast<OverlayStart*>(data);
    if (start->main) {
        if (start->on_load != 0) g_signal_handler_disconnect(start->main, start->on_load);
        g_object_remove_weak_pointer(G_OBJECT(start->main), reinterpret_cast<gpointer*>(&start->main));
    }
    // Whichever of the two timers fires first makes the window; the other one goes.
    GSource* current = g_main_current_source();
    const guint self = current ? g_source_get_id(current) : 0;
    for (guint id : {start->timer, start->latest})
        if (id != 0 && id != self) g_source_remove(id);
    std::expected<void, std::string> created = initialize_macro_overlay(*start->shell);
    if (created) log_system("Macro overlay window initialized");
    else log_error("Failed to initialize macro overlay: " + created.error());
    delete start;
    return G_SOURCE_REMOVE;
}

void main_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* start = static_cast<OverlayStart*>(data);
    if (event != WEBKIT_LOAD_FINISHED || start->timer != 0) return;
    if (start->main) g_signal_handler_disconnect(start->main, start->on_load);
    start->on_load = 0;
    start->timer = timeout_source(start->delay, create_overlay, start);
}

void schedule_overlay(Shell& shell, std::chrono::milliseconds delay) {
    auto* start = new OverlayStart{&shell, delay};
    start->main = shell.view(kMainLabel);
    // A main page loaded already (or no main view at all) leaves only the delay.
    if (start->main == nullptr ||
        (!webkit_web_view_is_loading(start->main) && webkit_web_view_get_estimated_load_progress(start->main) >= 1.0)) {
        start->main = nullptr;
        start->timer = timeout_source(delay, create_overlay, start);
        return;
    }
    g_object_add_weak_pointer(G_OBJECT(start->main), reinterpret_cast<gpointer*>(&start->main));
    start->on_load = g_signal_connect(start->main, "load-changed", G_CALLBACK(main_load_changed), start);
    start->latest = timeout_source(std::max(delay, kOverlayLatest), create_overlay, start);
}

}  // namespace

void setup_app(Shell& shell, const SetupInputs& inputs) {
    // 1. The log file; without an application-data folder this run logs to the console only.
    //    The folder holds what macros typed: it is made (or tightened to) the user's alone first.
    if (auto dir = shell.app_data_dir()) {
        if (auto made = make_private_folder(*dir); !made) log_error(made.error());
        if (auto opened = logging::init_file_logging(*dir / "logs"); !opened)
            log_error("Failed to open the log file: " + opened.error().message());
    }

    // 2. From here on a panic also reaches the page, and notifications can activate us.
    diagnostics::register_app_handle(shell);
    register_activation_handle(shell);

    // 3. Start hidden for "--minimized" and for a launch from a desktop shortcut.
    if (inputs.pending && starts_hidden(inputs.args, *inputs.pending)) {
        if (GtkWindow* main = shell.window(kMainLabel)) gtk_widget_hide(GTK_WIDGET(main));
    }

    // 4. The window icon.
    GtkWindow* main = shell.window(kMainLabel);
    GdkPixbuf* icon =
        inputs.context && !inputs.context->default_icon.empty() ? icon_pixbuf(inputs.context->default_icon) : nullptr;
    if (icon && main) {
        gtk_window_set_icon(main, icon);
    } else if (!icon && inputs.context && !inputs.context->default_icon.empty()) {
        log_error("Failed to set the main window icon: the icon pixels are not 32 x 32 RGBA");
    } else {
        log_error("Main window icon could not be applied: icon or window missing");
    }
    if (icon) g_object_unref(icon);

    // 5. The tray.
    if (inputs.setup_tray) {
        if (auto tray = inputs.setup_tray(shell); !tray) log_error("Failed to setup tray icon: " + tray.error());
    }

    // 6. Global shortcuts.
    if (auto shortcuts = setup_global_shortcut_handler(shell); !shortcuts)
        log_error("Failed to setup global shortcut handler: " + shortcuts.error());

    // 7. The overlay, a little later and off the start-up path.
    schedule_overlay(shell, inputs.overlay_delay);
}

void on_second_instance(Shell& shell, const std::vector<std::string>& args, const std::string&) {
    if (auto launch = parse_desktop_macro_launch(args)) {
        // The page decides what to show for it.
        (void)shell.emit("desktop-macro-launch-requested", launch->to_json());
        return;
    }
    shell.show_and_focus(kMainLabel);
}

}  // namespace velto::app
