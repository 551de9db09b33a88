#pragma once
// The selection overlays on X: a full-screen override-redirect window over the root (which
// spans every monitor), a crosshair cursor, the pointer and the keyboard grabbed. Each
// selection opens its own connection and runs its events on the calling thread. Without a
// compositor a window cannot be see-through, so the overlay paints the screen as it was
// read first, dimmed, and the dragged hole in its raw pixels.

#include <memory>

#include "platform/selection.hpp"

namespace velto::platform::linux::x11 {

std::unique_ptr<Selection> create_selection();

}  // namespace velto::platform::linux::x11
