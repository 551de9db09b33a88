#pragma once
// The window actions: size (restore, maximize, the 60 % "minimize", reduce), layers (bring
// to front, send to back) and position (move, anchor to an edge or corner of the primary
// screen). The window is the one the record's hwnd names; a failure is a plain text.
//
// The fixed settle pauses after a restore go through the hands' timing, so a macro run's
// pacing governs them and tests run without waiting.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <utility>

#include "platform/windows.hpp"
#include "system/windows/parameters.hpp"

namespace velto::system::windows {

struct Timing {
    std::function<void(std::uint32_t ms)> pause;  // empty: the system clock
    std::function<int(int lo, int hi)> uniform;   // empty: this thread's generator (inclusive)

    void sleep(std::uint32_t ms) const;
    int draw(int lo, int hi) const;
};

struct WindowHands {
    platform::Windows* windows = nullptr;  // null: this platform cannot reach windows
    Timing timing;
};

// "0x1a2B", "0X+ff": the handle; else "HWND must start with 0x" or "Invalid HWND format".
std::expected<platform::WindowId, std::string> hwnd_from_string(const std::string& text);

// (x, y) plus the random offset when the record enables it. Bounds given high before low
// are taken in either order.
std::pair<std::int32_t, std::int32_t> apply_random_offset(std::int32_t x, std::int32_t y, const SystemActionParameters& p,
                                                          const Timing& timing);

WindowOutcome execute_size_action(const SystemActionParameters& p, const WindowHands& hands);
WindowOutcome execute_layers_action(const SystemActionParameters& p, const WindowHands& hands);
WindowOutcome execute_positioning_action(const SystemActionParameters& p, const WindowHands& hands);

// Writes the trace line of the record to standard output, then runs the action its
// category names ("Unknown action category" for any other).
WindowOutcome run_system_action(const SystemActionParameters& p, const WindowHands& hands);

}  // namespace velto::system::windows
