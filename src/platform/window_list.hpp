#pragma once
// The desktop's top-level windows as the application list needs them, the icons they carry
// and the window that has the focus. The list reads what the window manager publishes and
// decides nothing: which windows count as the user's applications is the caller's choice.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace velto::platform {

using WindowId = std::uint64_t;

struct TopLevelWindow {
    WindowId id = 0;
    // UTF-8; empty when the window has no title.
    std::string title;
    // The owning process, 0 when the window does not say.
    std::uint32_t pid = 0;
    // The frame's rectangle on the root window, the window manager's decorations included.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Mapped by its program: on screen, or on another workspace. A minimised window may
    // not be, and is still one of the user's windows.
    bool mapped = false;
    bool iconic = false;
    // The window it is transient for (a dialog's main window), 0 for none.
    WindowId owner = 0;
    // Typed as a utility, toolbar, menu, dock, desktop, splash, tooltip, notification,
    // drop-down or pop-up window rather than a normal one.
    bool tool_window = false;
};

// Straight (not premultiplied) alpha, one 0xAARRGGBB value per pixel, rows top-down.
struct WindowIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;
};

struct ActiveWindow {
    WindowId id = 0;
    std::uint32_t pid = 0;  // 0: the window does not say
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // The top-level windows in the order the desktop lists them. A window that goes away
    // while it is read is left out.
    virtual std::expected<std::vector<TopLevelWindow>, std::string> windows() = 0;
    // The window's own icon, at the size nearest 32 by 32 it offers; none when it has none
    // (or is gone).
    virtual std::optional<WindowIcon> icon(WindowId window) = 0;
    // The window that has the focus; none when no window has it.
    virtual std::optional<ActiveWindow> active_window() = 0;
    // The full path of a process's executable; none when it cannot be read (another user's
    // process, a process that has ended).
    virtual std::optional<std::string> executable_path(std::uint32_t pid) = 0;
};

}  // namespace velto::platform
