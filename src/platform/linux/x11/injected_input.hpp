#pragma once
// What this process itself sends through XTEST, kept for a moment so that the capture of a
// recording can tell the program's own synthetic input from everyone else's: X delivers
// both alike, and other programs (remote desktops, test drivers) use XTEST too, so only a
// match with what was sent here marks an event as ours.

#include <chrono>
#include <cstdint>

namespace velto::platform::linux::x11 {

enum class InjectedKind : std::uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp, Motion };

// How long a sent event may take to come back from the server and still count as ours.
inline constexpr auto kInjectedWindow = std::chrono::milliseconds(100);

// Notes an event about to be sent: a key's keycode, a button's number, 0 for a motion.
void note_injected(InjectedKind kind, unsigned code);
// Whether an event seen now matches one noted in the last 100 ms; the match is used up, so
// each sent event hides one seen event only.
bool take_injected(InjectedKind kind, unsigned code);

}  // namespace velto::platform::linux::x11
