#pragma once
// The recording capture of an X display: XInput2 raw events on the root window (keys,
// buttons, motion), the pointer's position read with XQueryPointer, and the characters of
// the keys from the server's keymap through libxkbcommon, with the modifier and lock state
// followed key by key. Events this process sent through XTEST (injected_input.hpp) are left
// out.

#include <memory>
#include <string>

#include "platform/recording.hpp"

namespace velto::platform::linux::x11 {

// `display_name` empty: $DISPLAY.
std::unique_ptr<InputCapture> create_input_capture(std::string display_name = {});

}  // namespace velto::platform::linux::x11
