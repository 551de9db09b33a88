#pragma once
// One input as the capture hands it over, and one captured event of a recording.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recorder/key.hpp"

namespace velto::recorder {

struct Button {
    enum class Kind : std::uint8_t { Left, Right, Middle, Unknown };
    Kind kind = Kind::Left;
    std::uint8_t number = 0;  // Unknown only

    bool operator==(const Button&) const = default;
};

// "Left", "Right", "Middle", "Unknown(8)".
std::string button_name(Button button);

enum class InputKind : std::uint8_t { KeyPress, KeyRelease, ButtonPress, ButtonRelease, PointerMove, Wheel };

// What happened, without the typed text: two inputs are "the same" when these are equal.
struct InputAction {
    InputKind kind = InputKind::KeyPress;
    Key key;              // KeyPress, KeyRelease
    Button button;        // ButtonPress, ButtonRelease
    double x = 0, y = 0;  // PointerMove: root-window pixels
    int dx = 0, dy = 0;   // Wheel

    bool operator==(const InputAction&) const = default;

    static InputAction key_press(Key k) { return {InputKind::KeyPress, k, {}, 0, 0, 0, 0}; }
    static InputAction key_release(Key k) { return {InputKind::KeyRelease, k, {}, 0, 0, 0, 0}; }
    static InputAction button_press(Button b) { return {InputKind::ButtonPress, {}, b, 0, 0, 0, 0}; }
    static InputAction button_release(Button b) { return {InputKind::ButtonRelease, {}, b, 0, 0, 0, 0}; }
    static InputAction move(double px, double py) { return {InputKind::PointerMove, {}, {}, px, py, 0, 0}; }
    static InputAction wheel(int wx, int wy) { return {InputKind::Wheel, {}, {}, 0, 0, wx, wy}; }
};

struct InputEvent {
    std::optional<std::string> text;  // key presses: the character the layout typed for it
    InputAction action;
};

struct CapturedEvent {
    std::vector<Key> modifiers;
    std::optional<std::string> text;  // a text run (a press of F1 carrying it)
    InputAction event;
    std::uint64_t timestamp_ms = 0;

    bool operator==(const CapturedEvent&) const = default;
};

}  // namespace velto::recorder
