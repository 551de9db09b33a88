#pragma once
// For keyboard tests against a display: a client of its own that sees every key event the
// server delivers (XInput2 raw events on the root window, whatever has the focus), and asks
// the server what is down. Keysyms are read from the server's mapping at the moment asked,
// not from Xlib's cache.

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velto::test {

struct KeyEvent {
    bool down = false;
    unsigned keycode = 0;
    bool operator==(const KeyEvent&) const = default;
};

class KeyRecorder {
public:
    KeyRecorder() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) throw std::runtime_error("the recorder cannot open the display");
        int event = 0, error = 0;
        if (!XQueryExtension(display_, "XInputExtension", &xi_opcode_, &event, &error)) {
            throw std::runtime_error("the display has no XInput extension");
        }
        int major = 2, minor = 0;
        if (XIQueryVersion(display_, &major, &minor) != Success) throw std::runtime_error("XInput 2 is missing");
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
        XSync(display_, False);
    }
    ~KeyRecorder() { XCloseDisplay(display_); }
    KeyRecorder(const KeyRecorder&) = delete;
    KeyRecorder& operator=(const KeyRecorder&) = delete;

    // Collects events until `count` have arrived in all, or the deadline passes; answers all
    // collected so far.
    const std::vector<KeyEvent>& wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (events_.size() < count) {
            drain();
            if (events_.size() >= count) break;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        }
        return events_;
    }

    // Whatever arrived so far, after a round trip that lets pending events in.
    const std::vector<KeyEvent>& events() {
        XSync(display_, False);
        drain();
        return events_;
    }
    void clear() {
        events();
        events_.clear();
    }

    // The keysym the server's layout gives `keycode` without modifiers.
    std::uint32_t keysym_of(unsigned keycode) {
        int per = 0;
        ::KeySym* syms = XGetKeyboardMapping(display_, static_cast<KeyCode>(keycode), 1, &per);
        std::uint32_t sym = (syms != nullptr && per > 0) ? static_cast<std::uint32_t>(syms[0]) : 0;
        if (syms != nullptr) XFree(syms);
        return sym;
    }

    // The keycodes the server holds down now, for every client.
    std::vector<unsigned> keys_down() {
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        std::vector<unsigned> down;
        for (unsigned code = 0; code < 256; ++code) {
            if (keys[code / 8] & (1 << (code % 8))) down.push_back(code);
        }
        return down;
    }

    ::Display* display() const { return display_; }

private:
    void drain() {
        while (XPending(display_) > 0) {
            XEvent ev;
            XNextEvent(display_, &ev);
            XGenericEventCookie* cookie = &ev.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != xi_opcode_) continue;
            if (!XGetEventData(display_, cookie)) continue;
            if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
                auto* raw = static_cast<XIRawEvent*>(cookie->data);
                events_.push_back({cookie->evtype == XI_RawKeyPress, static_cast<unsigned>(raw->detail)});
            }
            XFreeEventData(display_, cookie);
        }
    }

    ::Display* display_ = nullptr;
    int xi_opcode_ = 0;
    std::vector<KeyEvent> events_;
};

}  // namespace velto::test
