#pragma once
// The pointer of an X display, driven through the XTEST extension on a connection of its
// own. Buttons: left 1, middle 2, right 3, back 8, forward 9; positions are root-window
// pixels. A button pressed here stays down on the server even after the connection
// closes, so the pointer keeps what it pressed and lets go of it in release_held() and
// when it goes.

#include <expected>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/input.hpp"
#include "platform/linux/x11/display.hpp"

namespace velto::platform::linux::x11 {

class XTestPointer final : public Pointer {
public:
    // `display` empty: $DISPLAY. Fails when the display cannot be opened or has no XTEST.
    static std::expected<std::unique_ptr<XTestPointer>, std::string> open(std::string_view display = {});
    ~XTestPointer() override;

    InputResult press(MouseButton button) override;
    InputResult release(MouseButton button) override;
    // Both events in one round trip to the server.
    InputResult click(MouseButton button) override;
    InputResult move_to(int x, int y) override;
    InputResult move_by(int dx, int dy) override;
    std::expected<PointerPosition, std::string> position() override;
    void release_held() override;
    // Reads the buttons down through XInput 2 (which knows buttons 8 and 9), else the core
    // pointer's mask (buttons 1 to 5).
    std::expected<std::vector<MouseButton>, std::string> release_if_down(std::span<const MouseButton> buttons) override;

    // The X button number of a button.
    static unsigned int button_number(MouseButton button);

private:
    explicit XTestPointer(Display display);
    // Sends what `send` queues and waits for the server's verdict; mutex_ held.
    template <class Send>
    InputResult round_trip(Send&& send);
    void release_held_locked();

    std::mutex mutex_;
    Display display_;
    bool lost_ = false;  // the connection broke: every call fails from then on
    std::set<MouseButton> held_;
};

}  // namespace velto::platform::linux::x11
