/*
 * Turns three callbacks into the options of a tray icon, then builds that tray with callbacks
 * bound to the shell and keeps it in a static. A click arrives as an item id, which on_menu_click
 * matches to an action. The quit item ends nothing by itself: it sends an event to the windows and
 * brings the main one forward. keep_in_background relies on the kept tray to choose between hiding
 * and minimising.
 */
#include "app/windows/tray_menu.hpp"

#include <memory>
#include <string>

#include "app/windows/icon.hpp"
#include "app/windows/windows.hpp"

namespace velto::app::windows {

namespace {

std::unique_ptr<platform::Tray>& kept_tray() {
    static std::unique_ptr<platform::Tray> kept;  // lives until the process ends
    return kept;
}

}  // namespace

platform::TrayOptions tray_options(std::optional<platform::RgbaImage> icon, TrayActions actions) {
    // Held by shared_ptr so that the handlers, and any copies of them, use one set of actions that
    // outlives this call.
    auto shared = std::make_shared<TrayActions>(std::move(actions));
    auto show_main = [shared] {
        if (shared->show_main) shared->show_main();
    };

    platform::TrayOptions options;
    options.id = std::string(kTrayId);
    options.tooltip = std::string(kTrayTooltip);
    options.icon = std::move(icon);
    options.menu = {
        {std::string(kTrayOpenMain), "Ouvrir Velto"},
        {std::string(kTrayToggleOverlay), "Afficher / masquer l\u2019overlay"},
        {std::string(kTrayQuit), "Quitter Velto"},
    };
    options.on_menu_click = [shared, show_main](const std::string& id) {
        if (id == kTrayOpenMain) {
            show_main();
        } else if (id == kTrayToggleOverlay) {
            if (shared->toggle_overlay) shared->toggle_overlay();
        } else if (id == kTrayQuit) {
            if (shared->quit_requested) shared->quit_requested();
            // Runs after the request, and even when quit_requested is unset.
            show_main();
        }
    };
    options.secondary_activate_item = std::string(kTrayOpenMain);
    return options;
}

std::expected<void, std::string> setup_tray(shell::Shell& shell, const std::vector<std::uint8_t>& default_icon,
                                            const platform::TrayFactory& factory) {
    std::optional<platform::RgbaImage> icon;
    if (!default_icon.empty()) icon = platform::RgbaImage{kIconSize, kIconSize, default_icon};
    TrayActions actions;
    // The shell is captured by reference and the tray is kept until the process ends, so the shell
    // must still exist whenever an item is clicked.
    actions.show_main = [&shell] { shell.show_and_focus(kMainLabel); };
    // What the toggle went through it logs itself; the tray has nothing to add.
    actions.toggle_overlay = [&shell] { (void)toggle_macro_overlay(shell); };
    actions.quit_requested = [&shell] { shell.deliver_all("velto-quit-requested", nullptr); };
    if (!factory) return std::unexpected(std::string("This build has no tray"));
    auto tray = factory(tray_options(std::move(icon), std::move(actions)));
    if (!tray) return std::unexpected(tray.error());
    // Reached only on success: a failed call leaves a tray kept earlier in place.
    kept_tray() = std::move(*tray);
    return {};
}

bool tray_available() { return kept_tray() && kept_tray()->host_present(); }

void keep_in_background(GtkWindow* main) {
    if (tray_available()) gtk_widget_hide(GTK_WIDGET(main));
    else gtk_window_iconify(main);
}

}  // namespace velto::app::windows
