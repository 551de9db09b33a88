#pragma once
// The program's windows: the main window the shell opens at start-up, and the macro overlay
// the program creates hidden shortly after.
//
// The overlay's geometry is in logical pixels of the primary monitor, 24 px from its edges.
// The placement arithmetic is kept apart from GTK (overlay_corner, initial_overlay_position)
// so it can be checked for any monitor and scale.

#include <atomic>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/shell/shell.hpp"

namespace velto::app::windows {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kOverlayLabel = "macro-overlay";

// A monitor as the display reports it: its bounds in physical pixels and its scale factor.
struct MonitorInfo {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    double scale = 1.0;
};

// A logical position or size.
struct LogicalPoint {
    int x = 0;
    int y = 0;
    bool operator==(const LogicalPoint&) const = default;
};

// Where the overlay opens: the top right of the primary monitor; (24, 24) without one.
LogicalPoint initial_overlay_position(const std::optional<MonitorInfo>& primary);
// The corner a position setting names ("topLeft", "bottomLeft", "bottomRight"; any other
// text, compared exactly, is the top right) for an overlay of `size` logical pixels, or of
// 300 x 340 when its size is unknown. The monitor's full bounds count, not its work area.
LogicalPoint overlay_corner(std::string_view position, const MonitorInfo& monitor,
                            std::optional<std::pair<double, double>> size);

// The primary monitor of the default display (UI thread). An error text without a display;
// nothing when the display has no primary monitor.
std::expected<std::optional<MonitorInfo>, std::string> primary_monitor();

shell::WindowSpec main_window_spec();
shell::WindowSpec overlay_window_spec();

// The remembered visibility of the overlay (set by showing and hiding it).
std::atomic<bool>& overlay_visible();

// The overlay window, created first when it does not exist (UI thread).
// "Failed to create overlay window: {}".
std::expected<GtkWindow*, std::string> overlay_window(shell::Shell& shell);
// Creates the overlay hidden and remembers it as hidden (UI thread).
std::expected<void, std::string> initialize_macro_overlay(shell::Shell& shell);

// Shows a window without taking the keyboard focus from the active one and keeps it above
// the others (UI thread). "Failed to read the overlay handle: {}" when it has no X window.
std::expected<void, std::string> show_without_activating(GtkWindow* window);

// Shows the overlay, focused or not, and emits "macro-overlay-shown" (UI thread).
std::expected<void, std::string> show_macro_overlay(shell::Shell& shell, bool focus);
// Hides the overlay when it exists; remembered as hidden either way (UI thread).
std::expected<void, std::string> hide_macro_overlay(shell::Shell& shell);
// Shows and focuses the overlay, or hides it; true when it is now visible (UI thread).
// Emits "macro-overlay-shown" when it showed it.
std::expected<bool, std::string> toggle_macro_overlay(shell::Shell& shell);
// Moves the overlay to the corner of the primary monitor that `position` names (UI thread).
std::expected<void, std::string> set_macro_overlay_position(shell::Shell& shell, std::string_view position);

}  // namespace velto::app::windows
