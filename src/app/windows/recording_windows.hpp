#pragma once
// The two small windows a recording against one application window (the target) shows: a
// countdown laid exactly over the target, and a control panel pinned inside the target's
// top-right corner that follows the target while it moves. Both are borderless, transparent
// and kept above, stay out of the taskbar and never take the keyboard focus, so the keys the
// user types keep going to the target. Without a target, or when it cannot be found, both use
// the primary monitor.
//
// Their geometry is in physical screen pixels. The target's rectangle is read from the X
// server through the platform's windows (their own connection), never on the UI thread; only
// the GTK work runs there.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/shell.hpp"
#include "dispatch/registry.hpp"
#include "platform/windows.hpp"

namespace velto::app::windows {

inline constexpr std::string_view kRecordingPanelLabel = "recording-panel";
inline constexpr std::string_view kCountdownLabel = "recording-countdown";

using platform::WindowRect;

// A physical screen position.
struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The window id a handle text names: every leading "0x" and then every leading "0X" dropped,
// the rest read as an unsigned 64-bit hexadecimal number (an optional "+" first). Nothing for
// an empty rest, any other character, or a number too large.
std::optional<std::uint64_t> parse_window_handle(std::string_view text);

// The target's outer rectangle, frame included, as the X server has it now; nothing when the
// text names no window, the window is iconified, or its rectangle is empty. Any thread.
std::optional<WindowRect> target_window_rect(platform::Windows* windows, std::string_view handle);

// The panel's width in physical pixels at `scale` (280 logical pixels), rounded half away from
// zero and kept within the 32-bit range; 280 when the scale is unknown.
int panel_width(std::optional<double> scale);
// Where the panel goes inside `reference`: 12 px in from its top and right edges, or at its
// left edge when the reference is too narrow for that.
ScreenPoint panel_position(const WindowRect& reference, int panel_width);

shell::WindowSpec recording_panel_spec();
shell::WindowSpec countdown_window_spec();

// The reference rectangle: the target's when there is one, else the primary monitor's; nothing
// without a readable primary monitor (UI thread).
std::optional<WindowRect> reference_rect(const std::optional<WindowRect>& target);
// Moves the panel into the reference's top-right corner; nothing moves without a reference
// (UI thread).
std::expected<void, std::string> place_panel_window(GtkWindow* panel, const std::optional<WindowRect>& target);
// Sizes and moves the countdown to cover the reference exactly (UI thread).
std::expected<void, std::string> place_countdown_window(GtkWindow* countdown, const std::optional<WindowRect>& target);

// The target of the latest open of the panel (empty when it had none); the follower reads it.
void remember_panel_target(std::optional<std::string> handle);
std::optional<std::string> panel_target();

// Starts the thread that keeps `panel` on the remembered target, every 120 ms, until the panel
// is destroyed (UI thread). It moves the panel only when the target's rectangle changed, and
// leaves it where it is while the target is iconified or gone.
void follow_target_window(GtkWindow* panel, platform::Windows* windows);
// The followers running now (one per panel window that was created and still exists, or that
// was destroyed less than one period ago).
int panel_followers();

// open_recording_panel, close_recording_panel, open_recording_countdown,
// show_recording_countdown and close_recording_countdown.
void register_recording_window_commands(dispatch::CommandSet& commands, shell::Shell& shell);

}  // namespace velto::app::windows
