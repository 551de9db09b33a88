#pragma once
// The program's tray icon: "velto-tray" with the tooltip "Velto", the window icon as its
// picture, and a menu to open the main window, show or hide the macro overlay, or ask
// the page to quit. The shell passes in what each entry does, so nothing here knows
// about windows.

#include <functional>
#include <optional>
#include <string_view>

#include "platform/tray.hpp"

namespace velto::platform {

inline constexpr std::string_view kTrayId = "velto-tray";
inline constexpr std::string_view kTrayTooltip = "Velto";
inline constexpr std::string_view kTrayOpenMain = "open-main";
inline constexpr std::string_view kTrayToggleOverlay = "toggle-overlay";
inline constexpr std::string_view kTrayQuit = "quit";

struct TrayActions {
    std::function<void()> show_main;       // show, unminimise and focus the main window
    std::function<void()> toggle_overlay;  // its result is not wanted here
    // Emits "velto-quit-requested" to every window; the page's close flow decides, and the
    // main window is brought forward for it.
    std::function<void()> quit_requested;
};

// Builds the tray through `factory` (the system's tray by default). The caller logs a
// failure and goes on without a tray.
TrayResult setup_tray(std::optional<RgbaImage> icon, TrayActions actions, const TrayFactory& factory = create_tray);

}  // namespace velto::platform
