#pragma once
// The monitors from XRandR (1.5 monitors, with the primary flag); a server without RandR
// has one monitor, the root window, and it is primary. One connection of its own, opened
// on first use and again after a failure.

#include <memory>
#include <string>

#include "platform/screens.hpp"

namespace velto::platform::linux::x11 {

// `display` empty: $DISPLAY.
std::unique_ptr<Screens> create_screens(std::string display = {});

}  // namespace velto::platform::linux::x11
