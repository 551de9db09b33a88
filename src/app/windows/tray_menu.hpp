#pragma once
// The program's tray icon: "velto-tray" with the tooltip "Velto", the window icon as its
// picture, and a menu to open the main window, show or hide the macro overlay, or ask the
// page to quit. The platform layer only shows it (platform/tray.hpp).

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/shell.hpp"
#include "platform/tray.hpp"

namespace velto::app::windows {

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

// The icon, its menu and what each item does; the middle click stands in for the left click,
// which opens the main window. An action left unset does nothing.
platform::TrayOptions tray_options(std::optional<platform::RgbaImage> icon, TrayActions actions);

// Builds the tray through `factory` (the platform's create_tray) with its items acting on the
// shell and the window icon as its picture (32 × 32 RGBA; none when empty), and keeps it for
// the life of the process. The caller logs a failure and goes on
// without a tray.
std::expected<void, std::string> setup_tray(shell::Shell& shell, const std::vector<std::uint8_t>& default_icon,
                                            const platform::TrayFactory& factory);

// Whether the tray icon is shown now: it was built and a tray host shows it. Without, a
// window "kept in the background" would leave no way back to it. UI thread.
bool tray_available();

// "Keep in background" for the main window: hidden when the tray icon can bring it back,
// else minimised, so that it stays in the taskbar.
void keep_in_background(GtkWindow* main);

}  // namespace velto::app::windows
