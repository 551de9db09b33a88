/*
 * Builds the tray's options and hands them to the factory, whose result is returned as it is,
 * error included. Clicks come back as item ids and are matched against the ids the menu was built
 * with; an unknown id does nothing.
 */
#include "platform/tray_setup.hpp"

#include <memory>
#include <string>

namespace velto::platform {

TrayResult setup_tray(std::optional<RgbaImage> icon, TrayActions actions, const TrayFactory& factory) {
    // The click handler outlives this call, so the actions live on the heap, kept alive by the
    // lambdas that share them.
    auto shared = std::make_shared<TrayActions>(std::move(actions));
    auto show_main = [shared] {
        if (shared->show_main) shared->show_main();
    };

    TrayOptions options;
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
            // The request goes out before the window is shown, and a missing quit action still
            // shows it.
            if (shared->quit_requested) shared->quit_requested();
            show_main();
        }
    };
    // The middle click stands in for the left click, which shows the main window.
    options.secondary_activate_item = std::string(kTrayOpenMain);
    return factory(std::move(options));
}

}  // namespace velto::platform
