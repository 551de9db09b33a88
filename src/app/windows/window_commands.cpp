/*
 * Registers named handlers for the main window, the macro overlay and quitting. Main-window
 * handlers look the window up by label on each call and, apart from show_main_window, fail with
 * one shared text when it is gone. Overlay handlers delegate to functions that share one window
 * and one visibility flag with the tray's toggle.
 */
#include "app/windows/window_commands.hpp"

#include "app/windows/recording_windows.hpp"
#include "app/windows/tray_menu.hpp"
#include "app/windows/windows.hpp"

namespace velto::app::windows {

namespace {

using dispatch::CommandContext;
using Done = std::expected<void, std::string>;

const std::string kNoMainWindow = "Main window not found";

}  // namespace

// The handlers hold the shell by reference, so it must outlive the command set.
void register_window_commands(dispatch::CommandSet& commands, shell::Shell& shell) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Window);

    registry.add("show_main_window", [&shell](CommandContext&) -> Done {
        shell.show_and_focus(kMainLabel);  // nothing to do without the window
        return {};
    });
    // The page's "keep in background": with no tray icon to bring it back, the window is
    // minimised instead of hidden.
    registry.add("hide_main_window", [&shell](CommandContext&) -> Done {
        GtkWindow* main = shell.window(kMainLabel);
        if (!main) return std::unexpected(kNoMainWindow);
        keep_in_background(main);
        return {};
    });
    registry.add("is_tray_available", [](CommandContext&) { return tray_available(); });
    registry.add("minimize_main_window", [&shell](CommandContext&) -> Done {
        GtkWindow* main = shell.window(kMainLabel);
        if (!main) return std::unexpected(kNoMainWindow);
        gtk_window_iconify(main);
        return {};
    });
    registry.add("toggle_main_window_maximized", [&shell](CommandContext&) -> std::expected<bool, std::string> {
        if (!shell.window(kMainLabel)) return std::unexpected(kNoMainWindow);
        // The bool becomes the reply on success; on failure the shell's reason is appended to a
        // fixed prefix, as in the two handlers below.
        auto maximized = shell.toggle_maximized(kMainLabel);
        if (!maximized) return std::unexpected("Failed to read main window state: " + maximized.error());
        return *maximized;
    });
    registry.add("start_main_window_dragging", [&shell](CommandContext&) -> Done {
        if (!shell.window(kMainLabel)) return std::unexpected(kNoMainWindow);
        auto started = shell.start_dragging(kMainLabel);
        if (!started) return std::unexpected("Failed to start dragging main window: " + started.error());
        return {};
    });
    registry.add("request_main_window_close", [&shell](CommandContext&) -> Done {
        if (!shell.window(kMainLabel)) return std::unexpected(kNoMainWindow);
        auto requested = shell.request_close(kMainLabel);
        if (!requested) return std::unexpected("Failed to request main window close: " + requested.error());
        return {};
    });

    // The macro overlay. The page always shows it without the focus, so that a run started
    // from the keyboard keeps typing into the window the user was in.
    registry.add("show_macro_overlay", [&shell](CommandContext&, std::optional<bool> focus) -> Done {
        // Leaving focus out counts as true, and the overlay is then presented to take the
        // keyboard. Only an explicit false shows it without activating it.
        return show_macro_overlay(shell, focus.value_or(true));
    });
    // Succeeds even when no overlay exists yet, and creates none.
    registry.add("hide_macro_overlay", [&shell](CommandContext&) -> Done { return hide_macro_overlay(shell); });
    registry.add("toggle_macro_overlay",
                 [&shell](CommandContext&) -> std::expected<bool, std::string> { return toggle_macro_overlay(shell); });
    // Reads the flag that show, hide and toggle store, not the widget, so asking never creates the
    // overlay.
    registry.add("is_macro_overlay_visible", [](CommandContext&) { return overlay_visible().load(); });
    registry.add("set_macro_overlay_position", [&shell](CommandContext&, const std::string& position) -> Done {
        // Names other than topLeft, bottomLeft and bottomRight give the top right corner. On a
        // 1920 by 1080 primary monitor at the origin with scale 1, a 300 by 340 overlay goes to x
        // = 1920 - 300 - 24 = 1596 and y = 24; bottomRight keeps that x with y = 1080 - 340 - 24 =
        // 716.
        return set_macro_overlay_position(shell, position);
    });

    register_recording_window_commands(commands, shell);
}

void register_app_lifecycle_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::AppLifecycle);

    registry.add("quit_velto", [](CommandContext& context) {
        context.app.exit(0);  // flushes the log; no reply can follow
    });
}

}  // namespace velto::app::windows
