/*
 * Fills the command registry with the main window's controls and the quit command. The window
 * bodies hold the shell by reference, so the shell must outlive the registry, and they look the
 * window up by label on each call instead of keeping a pointer that could go stale. A failure
 * becomes an error reply whose value is a plain JSON string; success answers null, or the value
 * the shell returned for the maximize command.
 */
#include "desktop/window_commands.hpp"

#include "desktop/windows.hpp"

namespace velto::shell {

namespace {

using dispatch::Reply;
using nlohmann::ordered_json;

Reply fail(std::string text) { return std::unexpected(ordered_json(std::move(text))); }

const char* kNoMainWindow = "Main window not found";

}  // namespace

void register_window_commands(dispatch::Registry& registry, Shell& shell) {
    using dispatch::Kind;
    using dispatch::Lane;
    // Lane::Ui is fixed here for every command because the bodies touch GTK objects directly, and
    // GTK may only be used from the thread that runs its main loop.
    auto add = [&registry](std::string_view name, dispatch::Body body) {
        registry.add(name, Kind::Sync, std::move(body), Lane::Ui);
    };

    add("show_main_window", [&shell](const nlohmann::json&, dispatch::CommandContext&) -> Reply {
        shell.show_and_focus(kMainLabel);  // nothing to do without the window
        return nullptr;
    });
    add("hide_main_window", [&shell](const nlohmann::json&, dispatch::CommandContext&) -> Reply {
        GtkWindow* main = shell.window(kMainLabel);
        if (!main) return fail(kNoMainWindow);
        gtk_widget_hide(GTK_WIDGET(main));
        return nullptr;
    });
    add("minimize_main_window", [&shell](const nlohmann::json&, dispatch::CommandContext&) -> Reply {
        GtkWindow* main = shell.window(kMainLabel);
        if (!main) return fail(kNoMainWindow);
        gtk_window_iconify(main);
        return nullptr;
    });
    add("toggle_main_window_maximized", [&shell](const nlohmann::json&, dispatch::CommandContext&) -> Reply {
        // Checked first so that a missing window gives the same text as hide and minimize do; the
        // prefixed text below is left for a failure inside the shell.
        if (!shell.window(kMainLabel)) return fail(kNoMainWindow);
        auto maximized = shell.toggle_maximized(kMainLabel);
        if (!maximized) return fail("Failed to read main window state: " + maximized.error());
        return *maximized;
    });
    add("start_main_window_dragging", [&shell](const nlohmann::json&, dispatch::CommandContext&) -> Reply {
        if (!shell.window(kMainLabel)) return fail(kNoMainWindow);
        auto started = shell.start_dragging(kMainLabel);
        if (!started) return fail("Failed to start dragging main window: " + started.error());
        return nullptr;
    });
    add("request_main_window_close", [&shell](const nlohmann::json&, dispatch::CommandContext&) -> Reply {
        if (!shell.window(kMainLabel)) return fail(kNoMainWindow);
        auto requested = shell.request_close(kMainLabel);
        if (!requested) return fail("Failed to request main window close: " + requested.error());
        return nullptr;
    });
    add("quit_velto", [](const nlohmann::json&, dispatch::CommandContext& context) -> Reply {
        context.app.exit(0);  // flushes the log; no reply can follow
        return nullptr;
    });
}

}  // namespace velto::shell
