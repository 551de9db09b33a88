#pragma once
// The windows that let the user show a place on the screen with the mouse: a dimmed overlay
// over every monitor, a crosshair, the pointer and the keyboard held by it until the user is
// done. An area selection is a left-button drag, a point selection one left click; Escape
// ends either without a result.
//
// Coordinates are root-window pixels of the whole desktop, as for the screen capture.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "platform/screen_capture.hpp"

namespace velto::platform {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct SelectedArea {
    // The dragged rectangle as the user let go of it: it may be smaller than a pixel either
    // way (a click without movement is 0 × 0).
    ScreenRect rect;
    // The screen inside `rect` as it was when the overlay opened, before anything was drawn
    // over it; empty when the rectangle is empty or the screen could not be read.
    std::optional<ScreenImage> pixels;
};

// The user pressed Escape, the overlay was closed, or it could not be shown (the reason).
struct SelectionCancelled {
    std::string reason;
};

class Selection {
public:
    virtual ~Selection() = default;

    // Shows one overlay and blocks the calling thread until the user finishes it, cancels it,
    // or `stop` is requested (which answers SelectionCancelled). Each call has its own window
    // and its own connection to the display, so two selections never share state; when it
    // returns, the overlay is gone and nothing of it holds the pointer or the keyboard.
    virtual std::variant<SelectedArea, SelectionCancelled> select_area(std::stop_token stop) = 0;
    virtual std::variant<ScreenPoint, SelectionCancelled> select_point(std::stop_token stop) = 0;
};

}  // namespace velto::platform
