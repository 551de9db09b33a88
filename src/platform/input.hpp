#pragma once
// Synthesised input: the pointer and the keyboard, as a macro drives them. Coordinates are
// root-window pixels of the whole desktop. Every call answers the system's failure as a
// text; the caller turns it into the error its action reports.
//
// What a press leaves down stays down until its release: a macro may hold a key or a
// button across actions. release_held() lets go of everything this process pressed and has
// not released yet, so a run that ends (done, failed or stopped) leaves nothing stuck.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace velto::platform {

using InputResult = std::expected<void, std::string>;

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward };

struct PointerPosition {
    int x = 0;
    int y = 0;
    bool operator==(const PointerPosition&) const = default;
};

class Pointer {
public:
    virtual ~Pointer() = default;
    virtual InputResult press(MouseButton button) = 0;
    virtual InputResult release(MouseButton button) = 0;
    // A press and its release with no pause between; a back end may send both at once.
    virtual InputResult click(MouseButton button) {
        if (auto pressed = press(button); !pressed) return pressed;
        return release(button);
    }
    virtual InputResult move_to(int x, int y) = 0;
    virtual InputResult move_by(int dx, int dy) = 0;
    virtual std::expected<PointerPosition, std::string> position() = 0;
    virtual void release_held() = 0;
    // Lets up those of `buttons` the system reports down now, whoever pressed them, and
    // answers which; the error says why the pointer's buttons cannot be read.
    virtual std::expected<std::vector<MouseButton>, std::string> release_if_down(std::span<const MouseButton> buttons) {
        (void)buttons;
        return std::unexpected(std::string("this pointer cannot tell which buttons are down"));
    }
};

// Keys are X keysyms (X11/keysymdef.h values); a character the layout has no key for is
// typed through a key the back end maps for the moment and maps back afterwards.
using KeySym = std::uint32_t;

class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual InputResult press(KeySym key) = 0;
    virtual InputResult release(KeySym key) = 0;
    virtual void release_held() = 0;
    // Lets up the keys giving those of `keys` the system reports down now, whoever pressed
    // them, and answers which keysyms; the error says why the keyboard cannot be read.
    virtual std::expected<std::vector<KeySym>, std::string> release_if_down(std::span<const KeySym> keys) {
        (void)keys;
        return std::unexpected(std::string("this keyboard cannot tell which keys are down"));
    }
};

// The desktop's clipboard (the CLIPBOARD selection): text set here stays offered after the
// call returns, until another program takes the selection.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual InputResult set_text(const std::string& utf8) = 0;
    // Absent when the clipboard holds no text or its owner does not answer in about 1 s.
    virtual std::expected<std::string, std::string> text() = 0;
    // Offers a PNG image (the bytes of the file) in place of what the clipboard held, as
    // set_text offers a text.
    virtual InputResult set_png(std::string png) {
        (void)png;
        return std::unexpected(std::string("this clipboard takes no images"));
    }
};

}  // namespace velto::platform
