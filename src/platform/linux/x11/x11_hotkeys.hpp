#pragma once
// Hot keys on X: passive key grabs on the root window, on a connection and a thread of their
// own. Each combination is grabbed once per lock state (none, Caps Lock, Num Lock, both), so
// it fires whatever lock is on. A grab the server refuses with BadAccess is held by another
// client: the registration fails and no variant of it is kept. Detectable auto-repeat is
// asked for, so a held key gives one press and one release.
//
// While this program's runs hold modifiers, each combination is also grabbed with any of
// them added, and a press with them counts as the combination without them, unless that
// combination with them is registered itself. Such an extra variant another client holds
// is left out.
//
// Every grab and ungrab is made by the listener thread, in the order handed over; callers on
// other threads hand it over and wait for its answer (one round trip). The held-key test reads
// the keyboard through a second connection of its own, so it works whether or not the listener
// runs.

#include <memory>
#include <string>

#include "platform/hotkeys.hpp"

namespace velto::platform::linux::x11 {

// `display_name` empty: $DISPLAY.
std::unique_ptr<HotKeys> create_x11_hotkeys(std::string display_name = {});

}  // namespace velto::platform::linux::x11
