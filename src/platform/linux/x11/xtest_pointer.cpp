/*
 * Sends mouse buttons and motion to an X display through XTEST and reads back the pointer's
 * position and the buttons that are down. Except for the bulk release of held buttons, synthetic
 * events go through one helper that sends them under an error trap, waits for the server's answer
 * and turns a refusal or a lost connection into an error text. Events are noted as injected before
 * they are sent, so that the recording capture can tell them from the user's. The public
 * operations take the same mutex, which also covers the set of buttons held down; that set is what
 * gets released on request and at destruction.
 */
#include "platform/linux/x11/xtest_pointer.hpp"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <fmt/format.h>

#include <optional>

#include "platform/linux/x11/injected_input.hpp"

namespace velto::platform::linux::x11 {

namespace {

constexpr const char* kLostText = "the connection to the X display was lost";

// A broken connection makes Xlib call this instead of ending the process; Xlib turns every
// later request on it into nothing, so the pointer only needs to know.
}  // namespace

// X counts wheel notches as buttons 4 to 7, so the side buttons start at 8. The result serves as
// the event's button, as the detail of the injected note and as a bit index in release_if_down().
unsigned int XTestPointer::button_number(MouseButton button) {
    switch (button) {
        case MouseButton::Left: return 1;
        case MouseButton::Middle: return 2;
        case MouseButton::Right: return 3;
        case MouseButton::Back: return 8;
        case MouseButton::Forward: return 9;
    }
    return 1;
}

std::expected<std::unique_ptr<XTestPointer>, std::string> XTestPointer::open(std::string_view display) {
    auto opened = Display::open(display);
    if (!opened) return std::unexpected(std::move(opened.error()));
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(opened->get(), &event_base, &error_base, &major, &minor))
        return std::unexpected(std::string("the X server has no XTEST extension"));
    return std::unique_ptr<XTestPointer>(new XTestPointer(std::move(*opened)));
}

XTestPointer::XTestPointer(Display display) : display_(std::move(display)) { flag_lost_connection(display_, lost_); }

XTestPointer::~XTestPointer() {
    std::lock_guard lock(mutex_);
    release_held_locked();
}

// The caller holds mutex_ and has already noted the events. `send` returns false when Xlib could
// not queue a request; errors the server raises later only show once sync() has waited for it.
template <class Send>
InputResult XTestPointer::round_trip(Send&& send) {
    if (lost_) return std::unexpected(std::string(kLostText));
    ::Display* d = display_.get();
    int code = Success;
    std::string text;
    {
        ErrorTrap trap(d);
        if (!send(d)) return std::unexpected(std::string("the X server refused the synthetic event"));
        code = trap.sync();
        // Read while the trap still exists, as it goes out of scope before the result is returned.
        if (code != Success) text = trap.error_text();
    }
    // Tested before the error code: requests on a broken connection do nothing, so the code could
    // still be Success although no event arrived.
    if (lost_) return std::unexpected(std::string(kLostText));
    if (code != Success) return std::unexpected(std::move(text));
    return {};
}

InputResult XTestPointer::press(MouseButton button) {
    std::lock_guard lock(mutex_);
    note_injected(InjectedKind::ButtonDown, button_number(button));
    auto sent =
        round_trip([&](::Display* d) { return XTestFakeButtonEvent(d, button_number(button), True, CurrentTime) != 0; });
    // Only a press the server accepted is remembered, and a second press of the same button must
    // not add another release.
    if (sent) held_.insert(button);
    return sent;
}

InputResult XTestPointer::release(MouseButton button) {
    std::lock_guard lock(mutex_);
    note_injected(InjectedKind::ButtonUp, button_number(button));
    auto sent =
        round_trip([&](::Display* d) { return XTestFakeButtonEvent(d, button_number(button), False, CurrentTime) != 0; });
    // After a refused release the button stays in the set, so release_held() or the destructor
    // tries it again.
    if (sent) held_.erase(button);
    return sent;
}

InputResult XTestPointer::click(MouseButton button) {
    std::lock_guard lock(mutex_);
    const unsigned int number = button_number(button);
    // Both notes come first because press and release travel in one round trip, and the capture
    // may read either before it returns.
    note_injected(InjectedKind::ButtonDown, number);
    note_injected(InjectedKind::ButtonUp, number);
    auto sent = round_trip([&](::Display* d) {
        return XTestFakeButtonEvent(d, number, True, CurrentTime) != 0 &&
               XTestFakeButtonEvent(d, number, False, CurrentTime) != 0;
    });
    // Whichever of the two the server refused, the button must not stay down.
    if (!sent && !lost_)
        (void)round_trip([&](::Display* d) { return XTestFakeButtonEvent(d, number, False, CurrentTime) != 0; });
    // The click's release also ends an earlier press() of this button, so nothing is left for
    // release_held() to let go.
    held_.erase(button);
    return sent;
}

InputResult XTestPointer::move_to(int x, int y) {
    std::lock_guard lock(mutex_);
    // Motion carries no button or key, so its detail is 0, the value the capture asks for when it
    // matches a raw motion.
    note_injected(InjectedKind::Motion, 0);
    return round_trip([&](::Display* d) { return XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime) != 0; });
}

InputResult XTestPointer::move_by(int dx, int dy) {
    std::lock_guard lock(mutex_);
    note_injected(InjectedKind::Motion, 0);
    return round_trip([&](::Display* d) { return XTestFakeRelativeMotionEvent(d, dx, dy, CurrentTime) != 0; });
}

std::expected<PointerPosition, std::string> XTestPointer::position() {
    std::lock_guard lock(mutex_);
    if (lost_) return std::unexpected(std::string(kLostText));
    ::Display* d = display_.get();
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned int mask = 0;
    const Bool same_screen = XQueryPointer(d, display_.root(), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask);
    // Checked before same_screen, so that a query cut short by a lost connection is not reported
    // as a pointer on another screen.
    if (lost_) return std::unexpected(std::string(kLostText));
    if (!same_screen) return std::unexpected(std::string("the pointer is on another screen"));
    return PointerPosition{root_x, root_y};
}

namespace {

// The X buttons down on the core pointer now, as a bit per button number; none when the
// server cannot tell.
std::optional<std::uint32_t> buttons_down(::Display* d, ::Window root) {
    int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    if (XQueryExtension(d, "XInputExtension", &opcode, &event, &error) && XIQueryVersion(d, &major, &minor) == Success) {
        constexpr int kVirtualCorePointer = 2;
        ::Window root_back = 0, child = 0;
        double rx = 0, ry = 0, wx = 0, wy = 0;
        XIButtonState buttons{};
        XIModifierState mods{};
        XIGroupState group{};
        if (XIQueryPointer(d, kVirtualCorePointer, root, &root_back, &child, &rx, &ry, &wx, &wy, &buttons, &mods, &group)) {
            std::uint32_t down = 0;
            // mask_len counts bytes: with 2 of them the loop ends at button 15. The limit of 32
            // keeps the shift within the 32-bit result. Back, button 8, becomes bit 8, or 256.
            for (int b = 1; b < 32 && b < buttons.mask_len * 8; ++b)
                if (XIMaskIsSet(buttons.mask, b)) down |= 1u << b;
            // XIQueryPointer allocates the button mask and leaves it to the caller to free.
            XFree(buttons.mask);
            return down;
        }
    }
    ::Window root_back = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, root, &root_back, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
    std::uint32_t down = 0;
    // The core protocol's state has bits for buttons 1 to 5 only, so Back and Forward never show
    // on this path. Button3Mask sets bit 3, giving 8, the same layout as above.
    const unsigned int masks[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
    for (int b = 1; b <= 5; ++b)
        if (mask & masks[b - 1]) down |= 1u << b;
    return down;
}

}  // namespace

// Goes by the server's state rather than held_, so it also releases buttons that this object never
// pressed. The state is read once, before the first release, and the first failure ends the loop
// with an error in place of the list.
std::expected<std::vector<MouseButton>, std::string> XTestPointer::release_if_down(std::span<const MouseButton> buttons) {
    std::lock_guard lock(mutex_);
    if (lost_) return std::unexpected(std::string(kLostText));
    ::Display* d = display_.get();
    const auto down = buttons_down(d, display_.root());
    if (!down) return std::unexpected(std::string("the X server did not tell which buttons are down"));
    std::vector<MouseButton> released;
    for (MouseButton b : buttons) {
        if ((*down & (1u << button_number(b))) == 0) continue;
        note_injected(InjectedKind::ButtonUp, button_number(b));
        auto sent =
            round_trip([&](::Display* dd) { return XTestFakeButtonEvent(dd, button_number(b), False, CurrentTime) != 0; });
        if (!sent) return std::unexpected(sent.error());
        held_.erase(b);
        released.push_back(b);
    }
    return released;
}

void XTestPointer::release_held() {
    std::lock_guard lock(mutex_);
    release_held_locked();
}

// The caller holds mutex_. After a lost connection the set is only emptied, as no release could
// reach the server.
void XTestPointer::release_held_locked() {
    if (held_.empty() || lost_) {
        held_.clear();
        return;
    }
    ::Display* d = display_.get();
    // One trap and one sync serve all the buttons. Refusals are dropped, since there is no result
    // to carry them, and the set is emptied either way.
    ErrorTrap trap(d);
    for (MouseButton b : held_) {
        note_injected(InjectedKind::ButtonUp, button_number(b));
        XTestFakeButtonEvent(d, button_number(b), False, CurrentTime);
    }
    trap.sync();
    held_.clear();
}

}  // namespace velto::platform::linux::x11
