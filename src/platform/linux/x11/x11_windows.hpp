#pragma once
// Other programs' windows through the X server. When a window manager runs (it announces
// itself with _NET_SUPPORTING_WM_CHECK), every change is asked of it through the EWMH
// messages it lists in _NET_SUPPORTED, so it keeps its frames, stacking and focus in step;
// positions and sizes count its frame (_NET_FRAME_EXTENTS). With no window manager the
// windows are changed directly and a window's frame is its border.
//
// The connection opens on first use and again after the display went away. X errors never
// end the process: a window id that names no window is answered as a failure text.

#include <memory>
#include <string>

#include "platform/windows.hpp"

namespace velto::platform::linux::x11 {

// `display_name` empty: $DISPLAY.
std::unique_ptr<Windows> create_x11_windows(std::string display_name = {});

}  // namespace velto::platform::linux::x11
