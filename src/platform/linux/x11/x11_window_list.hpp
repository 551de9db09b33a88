#pragma once
// The window list over EWMH: the window manager's client list (the root's children where
// no window manager runs), the windows' titles, processes, types and states, and their
// _NET_WM_ICON. One XCB connection of its own, opened on first use and again after a failure.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/window_list.hpp"

namespace velto::platform::linux::x11 {

// `display` empty: $DISPLAY.
std::unique_ptr<WindowList> create_window_list(std::string display = {});

// The entry of a _NET_WM_ICON value (width, height, then width × height pixels, repeated)
// nearest 32 by 32; none when the value holds no whole icon. `values` are the property's
// 32-bit items as the server sends them.
std::optional<WindowIcon> pick_icon(const std::uint32_t* values, std::size_t count);

}  // namespace velto::platform::linux::x11
