#pragma once
// The keyboard synthesised through the X server's XTEST extension.
//
// A keysym is pressed on the key that gives it without modifiers in the current layout. A
// keysym the layout has no such key for ("é" on a US layout, "€", an emoji as 0x1000000 +
// its code point, or "A", which needs Shift) is pressed on a spare keycode (one the layout
// leaves empty) mapped to it for the moment. Such a mapping stays while its keycode is
// reused for the same keysym, and is undone when a spare is needed for another keysym or
// the keyboard goes: a program that reads the mapping only when it handles the key event
// still finds the keysym there.
//
// XTEST keys stay down on the server even after the connection that pressed them closes, so
// the keyboard remembers what it pressed: release_held() and its destructor let go of it.
//
// The connection opens on first use, and opens again after the display went away (what was
// held on a server that is gone is forgotten). X errors never end the process: each failure
// is answered as a text.

#include <memory>
#include <string>

#include "platform/input.hpp"

namespace velto::platform::linux::x11 {

// `display_name` empty: $DISPLAY.
std::unique_ptr<Keyboard> create_xtest_keyboard(std::string display_name = {});

}  // namespace velto::platform::linux::x11
