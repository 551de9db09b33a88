/*
 * Turns the context's icon pixels and three shell callbacks into a tray through the given factory,
 * and keeps the tray in a function-local static.
 */
#include "startup/tray.hpp"

#include <memory>

#include "desktop/icon.hpp"
#include "desktop/windows.hpp"
#include "platform/tray_setup.hpp"
#include "shell/shell_log.hpp"

namespace velto::shell {

std::expected<void, std::string> setup_tray(Shell& shell, const AppContext& context,
                                            const platform::TrayFactory& factory) {
    std::optional<platform::RgbaImage> icon;
    if (!context.default_icon.empty()) icon = platform::RgbaImage{kIconSize, kIconSize, context.default_icon};
    platform::TrayActions actions;
    // These callbacks hold the shell by reference and live as long as the tray may call them, so
    // the shell must outlive it.
    actions.show_main = [&shell] { shell.show_and_focus(kMainLabel); };
    actions.toggle_overlay = [&shell] {
        if (auto toggled = toggle_macro_overlay(shell); !toggled) log_error(toggled.error());
    };
    actions.quit_requested = [&shell] { shell.deliver_all("velto-quit-requested", nullptr); };
    auto tray = platform::setup_tray(std::move(icon), std::move(actions), factory);
    if (!tray) return std::unexpected(tray.error());
    static std::unique_ptr<platform::Tray> kept;  // lives until the process ends
    // A second successful call destroys the earlier tray here; a failed one has already returned
    // and leaves it in place.
    kept = std::move(*tray);
    return {};
}

}  // namespace velto::shell
