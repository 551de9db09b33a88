#pragma once
// The top-level windows of other programs, as the window and navigation actions move them:
// a window is named by its X window id (the client window a window list shows). Positions
// and sizes are those of the window's frame on the desktop, decorations included, as the
// user sees the window; the window manager, when one runs, does the work so that it keeps
// its own view of the window.
//
// Every call on a window that does not exist answers a failure text and changes nothing.
// Requests to the window manager are asynchronous: a call returns once the request is sent,
// and the window manager applies it shortly after.

#include <cstdint>
#include <expected>
#include <string>

namespace velto::platform {

using WindowId = std::uint64_t;
using WindowResult = std::expected<void, std::string>;

struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowRect&) const = default;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
    bool operator==(const ScreenSize&) const = default;
};

class Windows {
public:
    virtual ~Windows() = default;
    // Back to its normal size and place from iconified or maximised. Fails also when the
    // window was withdrawn (not shown at all) before the call; it is shown all the same.
    virtual WindowResult restore(WindowId window) = 0;
    // Maximised and shown; the same failure for a withdrawn window as restore.
    virtual WindowResult maximize(WindowId window) = 0;
    virtual WindowResult iconify(WindowId window) = 0;
    virtual std::expected<bool, std::string> is_iconic(WindowId window) = 0;
    virtual std::expected<WindowRect, std::string> frame_rect(WindowId window) = 0;
    // The frame's top-left corner to (x, y); the size stays.
    virtual WindowResult move(WindowId window, int x, int y) = 0;
    // The frame to this place and size, without raising or activating the window.
    virtual WindowResult resize(WindowId window, const WindowRect& frame) = 0;
    // To the top of the stacking order, and given the input focus.
    virtual WindowResult raise_and_activate(WindowId window) = 0;
    // To the bottom of the stacking order.
    virtual WindowResult lower(WindowId window) = 0;
    // The primary monitor's size in pixels.
    virtual std::expected<ScreenSize, std::string> screen_size() = 0;
    // Shows the desktop (every window out of the way), or brings the windows back when the
    // desktop is being shown. Fails when the window manager offers no such mode.
    virtual WindowResult toggle_showing_desktop() = 0;
};

}  // namespace velto::platform
