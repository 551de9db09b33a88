#pragma once
// The program's windows: the main window the shell opens at start-up, and the macro overlay
// the program creates hidden shortly after.

#include <atomic>
#include <expected>
#include <string>

#include "shell/shell.hpp"

namespace velto::shell {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kOverlayLabel = "macro-overlay";

WindowSpec main_window_spec();
// Placed at the top right of the primary monitor, 24 px from its edges; (24, 24) without one.
WindowSpec overlay_window_spec();

// The remembered visibility of the overlay (set by showing and hiding it).
std::atomic<bool>& overlay_visible();

// The overlay window, created first when it does not exist (UI thread).
// "Failed to create overlay window: {}".
std::expected<GtkWindow*, std::string> overlay_window(Shell& shell);
// Creates the overlay hidden and remembers it as hidden (UI thread).
std::expected<void, std::string> initialize_macro_overlay(Shell& shell);
// Shows and focuses the overlay, or hides it; true when it is now visible (UI thread).
// Emits "macro-overlay-shown" when it showed it.
std::expected<bool, std::string> toggle_macro_overlay(Shell& shell);

}  // namespace velto::shell
