#pragma once
// System-wide capture of the user's keyboard and pointer while a recording runs.
//
// start() begins delivering every input of the desktop to a sink, on a thread of the
// capture's own, until the session it answers goes: its destructor stops that thread and
// waits for it, so no thread outlives its recording. Input this program synthesised itself
// (its macros' keys, clicks and movements) is left out; input of every other program is
// delivered, including other programs' synthetic input.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace velto::platform {

struct CapturedInput {
    // (Not KeyPress and the like: Xlib defines those names as macros.)
    enum class Kind : std::uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp, Motion, Wheel };
    Kind kind = Kind::Motion;
    // Keys: the X keycode, and the keysym the key's first level gives in the current layout
    // (0 when none). Buttons: 1 left, 2 middle, 3 right, 8 and up the others.
    unsigned code = 0;
    std::uint32_t base_keysym = 0;
    // Keys: what the layout types for the key with the modifiers and locks in force at that
    // moment, as UTF-8 (empty when it types nothing).
    std::string text;
    // Motion: the pointer's position in root-window pixels.
    double x = 0, y = 0;
    // Wheel: the notches turned (positive right and down).
    int dx = 0, dy = 0;
};

struct CaptureSink {
    std::function<void(const CapturedInput&)> input;
    // Called once, on the capture's thread, when the capture ends by itself (the display
    // went away), with the reason. No input follows.
    std::function<void(const std::string&)> ended;
};

class CaptureSession {
public:
    virtual ~CaptureSession() = default;
};

class InputCapture {
public:
    virtual ~InputCapture() = default;
    // Fails with the reason when the capture cannot begin (no display, no input extension).
    virtual std::expected<std::unique_ptr<CaptureSession>, std::string> start(CaptureSink sink) = 0;
};

}  // namespace velto::platform
