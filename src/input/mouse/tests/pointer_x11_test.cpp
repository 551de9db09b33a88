/*
 * Sends clicks and moves through the XTest pointer to a private X server and checks them over a
 * second connection, so the server's own account is compared with what was asked. One desktop
 * serves the whole suite, and DISPLAY must name it before a fixture is built, because the recorder
 * member opens the default display in its constructor. A test acts through hands_, then reads the
 * button events or the server's current state from recorder_. After each test the fixture also
 * checks that no button or key stayed down.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <set>
#include <vector>

#include "engine/held_input.hpp"
#include "input/mouse/click.hpp"
#include "input/mouse/position.hpp"
#include "platform/platform.hpp"
#include "private_desktop.hpp"
// Xlib's macros (KeyPress, None…) come last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"

namespace velto::input::mouse {
namespace {

using namespace std::chrono_literals;

// A window over the whole screen that keeps every button event it receives.
class Recorder {
public:
    Recorder() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) throw std::runtime_error("the recorder cannot open the display");
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes{};
        // Keeps a window manager from placing, framing or holding back the window, so it covers
        // the screen from (0, 0).
        attributes.override_redirect = True;
        // StructureNotifyMask is what brings the MapNotify waited for below; the two button masks
        // bring the events under test.
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
        window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, DisplayWidth(display_, screen),
                                DisplayHeight(display_, screen), 0, CopyFromParent, InputOnly, CopyFromParent,
                                CWOverrideRedirect | CWEventMask, &attributes);
        XMapWindow(display_, window_);
        XFlush(display_);
        // A click sent before the window is mapped would not reach it, so construction ends only
        // after MapNotify or the five-second deadline.
        wait_for([](const XEvent& e) { return e.type == MapNotify; });
        events_.clear();
    }
    ~Recorder() {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    // Waits, with a deadline, until `count` button events (presses and releases) arrived.
    std::vector<XButtonEvent> buttons(std::size_t count) {
        // The condition is tested only as a new event is read, so events stored earlier do not end
        // the wait by themselves. On a timeout the list is shorter than `count`, which is why
        // callers assert its size before indexing.
        wait_for([&](const XEvent&) { return button_events().size() >= count; });
        return button_events();
    }
    std::vector<XButtonEvent> button_events() const {
        std::vector<XButtonEvent> out;
        for (const XEvent& e : events_)
            if (e.type == ButtonPress || e.type == ButtonRelease) out.push_back(e.xbutton);
        return out;
    }
    // Drops only what was already read; events still queued on the connection turn up in the next
    // wait.
    void clear() { events_.clear(); }

    // Stores each event before asking `done`, so the condition can look at the whole list
    // including the newest one. It stops at the first event that satisfies it and leaves later
    // ones queued. Returns false after five seconds.
    template <class Done>
    bool wait_for(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(display_) > 0) {
                XEvent e;
                XNextEvent(display_, &e);
                events_.push_back(e);
                if (done(e)) return true;
            }
            // Sleeps until the server sends something, but 50 ms at most, so the deadline is
            // looked at again even when nothing arrives.
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&fd, 1, 50);
        }
        return false;
    }

    // What the server says is down: the pointer's buttons and every key.
    unsigned int button_mask() {
        ::Window root, child;
        int rx, ry, wx, wy;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
        // The server's mask also holds modifier bits such as Control and has button bits for 1 to
        // 5 only, so the rest is cut away.
        return mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
    }
    bool any_key_down() {
        char keys[32] = {};
        // The server fills 256 bits, one per keycode, so a single non-zero byte means some key is
        // down.
        XQueryKeymap(display_, keys);
        for (char k : keys)
            if (k != 0) return true;
        return false;
    }
    MousePosition pointer() {
        ::Window root, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned int mask;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }

private:
    ::Display* display_ = nullptr;
    ::Window window_ = 0;
    // Holds other events too, such as MapNotify; button_events() filters them out.
    std::vector<XEvent> events_;
};

// Real pauses, but no jitter and no random extra: a "human" move then ends on its target.
class SteadyTiming final : public Timing {
public:
    void sleep_ms(std::uint32_t ms) override { system_timing().sleep_ms(ms); }
    // Gives 0 when the range includes it, otherwise the lower bound, with the bounds in either
    // order: (-3, 3) gives 0, (9, 5) gives 5.
    int uniform(int a, int b) override { return std::min(a, b) <= 0 && std::max(a, b) >= 0 ? 0 : std::min(a, b); }
};

// A plain single click at a fixed point with no delay; tests change the one field they are about.
MouseClickParameters click(std::string button, std::int32_t x, std::int32_t y) {
    MouseClickParameters p;
    p.button = std::move(button);
    p.click_phase = "complete";
    p.click_type = "simple";
    p.position_mode = "absolute";
    p.delay_type = "fixed";
    p.fixed_delay = 0;
    p.x = x;
    p.y = y;
    return p;
}

class PointerX11Test : public ::testing::Test {
protected:
    // Runs before the first fixture object exists, which the recorder's XOpenDisplay(nullptr)
    // depends on.
    static void SetUpTestSuite() {
        desktop_ = new velto::test::PrivateDesktop();
        ::setenv("DISPLAY", desktop_->display().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }
    // The recorder's window is already mapped here, since members are built before SetUp. A failed
    // assertion skips the test body.
    void SetUp() override {
        auto pointer = platform::linux::x11::XTestPointer::open();
        ASSERT_TRUE(pointer) << pointer.error();
        platform_.pointer = std::move(*pointer);
        platform_.keyboard = platform::linux::x11::create_xtest_keyboard();
        hands_ = hands_of(&platform_);
    }
    // Asks over the recorder's own connection, so input left down by the code under test shows
    // even if that code believes it released it.
    void TearDown() override {
        EXPECT_EQ(recorder_.button_mask(), 0u);
        EXPECT_FALSE(recorder_.any_key_down());
    }

    static velto::test::PrivateDesktop* desktop_;
    platform::Platform platform_;
    Hands hands_;
    Recorder recorder_;
};
velto::test::PrivateDesktop* PointerX11Test::desktop_ = nullptr;

TEST_F(PointerX11Test, EachButtonLandsAtItsPoint) {
    struct Case {
        std::string button;
        unsigned int number;
    };
    // Starts away from the click point (100, 200), so the event's coordinates tell whether the
    // click moved the pointer.
    ASSERT_TRUE(move_mouse_to(640, 400, hands_));
    for (const Case& c : std::vector<Case>{{"left", 1}, {"middle", 2}, {"right", 3}, {"previous", 8}, {"next", 9}}) {
        recorder_.clear();
        auto r = execute_mouse_click(click(c.button, 100, 200), hands_);
        ASSERT_TRUE(r) << r.error().to_string();
        auto events = recorder_.buttons(2);
        ASSERT_EQ(events.size(), 2u) << c.button;
        EXPECT_EQ(events[0].type, ButtonPress);
        EXPECT_EQ(events[1].type, ButtonRelease);
        // X counts 4 to 7 as scrolling, so the back and forward buttons are 8 and 9.
        EXPECT_EQ(events[0].button, c.number) << c.button;
        // Back and forward click where the pointer already is.
        const bool moves = c.number <= 3;
        EXPECT_EQ(events[0].x_root, moves ? 100 : 640) << c.button;
        EXPECT_EQ(events[0].y_root, moves ? 200 : 400) << c.button;
        // Puts the pointer back so that the next case again starts from (640, 400).
        ASSERT_TRUE(move_mouse_to(640, 400, hands_));
    }
}

TEST_F(PointerX11Test, AControlClickCarriesTheControlState) {
    MouseClickParameters p = click("left", 50, 60);
    p.modifiers = {"ctrl"};
    ASSERT_TRUE(execute_mouse_click(p, hands_));
    auto events = recorder_.buttons(2);
    ASSERT_EQ(events.size(), 2u);
    // An X button event carries the modifiers as they were just before it, so Control must have
    // gone down ahead of the press.
    EXPECT_TRUE(events[0].state & ControlMask);
    EXPECT_EQ(events[0].x_root, 50);

    // A second, plain click shows that Control was let go after the first.
    recorder_.clear();
    ASSERT_TRUE(left_click(50, 60, hands_));
    events = recorder_.buttons(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].state & ControlMask);
}

TEST_F(PointerX11Test, TheTwoPressesOfADoubleClickAreAboutEightyMillisecondsApart) {
    MouseClickParameters p = click("left", 300, 300);
    p.click_type = "double";
    ASSERT_TRUE(execute_mouse_click(p, hands_));
    auto events = recorder_.buttons(4);
    ASSERT_EQ(events.size(), 4u);
    ASSERT_EQ(events[2].type, ButtonPress);
    // Events 0 and 2 are the two presses, 1 and 3 the releases. Server times are unsigned
    // milliseconds; the casts let a wrong order give a negative gap instead of a huge one.
    const long gap = static_cast<long>(events[2].time) - static_cast<long>(events[0].time);
    EXPECT_GE(gap, 70);
    EXPECT_LE(gap, 400);
}

TEST_F(PointerX11Test, MovesEndWhereTheyShould) {
    ASSERT_TRUE(move_mouse_to(200, 100, hands_));
    MouseMovementParameters relative;
    relative.movement_type = "relative";
    relative.animation = "instant";
    relative.x = 10;
    relative.repeat_count = 3;
    ASSERT_TRUE(execute_mouse_movement(relative, hands_));
    // Three steps of 10 from x = 200 end at 230, while y stays at 100.
    EXPECT_EQ(recorder_.pointer(), (MousePosition{230, 100}));
    EXPECT_EQ(get_mouse_position(hands_), (MousePosition{230, 100}));

    SteadyTiming steady;
    for (const char* animation : {"smooth", "human"}) {
        MouseMovementParameters p;
        p.movement_type = "absolute";
        p.animation = animation;
        p.x = 901;
        p.y = 455;
        ASSERT_TRUE(execute_mouse_movement(p, hands_of(&platform_, &steady)));
        EXPECT_EQ(recorder_.pointer(), (MousePosition{901, 455})) << animation;
        // Moves away so the next animation has a real distance to cover instead of starting on its
        // target.
        ASSERT_TRUE(move_mouse_to(10, 10, hands_));
    }
}

TEST_F(PointerX11Test, ADownHeldWhenTheRunEndsIsReleased) {
    MouseClickParameters p = click("left", 20, 20);
    p.click_phase = "down";
    ASSERT_TRUE(execute_mouse_click(p, hands_));
    EXPECT_EQ(recorder_.button_mask(), static_cast<unsigned int>(Button1Mask));
    // Gets only the platform, not the click, so what is held must be known from the earlier down.
    engine::release_held_input(&platform_);
    EXPECT_EQ(recorder_.button_mask(), 0u);
}

TEST_F(PointerX11Test, ADisplayThatWentAwayIsAnErrorNotTheEnd) {
    // A server of its own, because ending the suite's desktop would break the recorder and the
    // tests that follow.
    auto other = std::make_unique<velto::test::PrivateDesktop>();
    const std::string name = other->display();
    ::setenv("DISPLAY", desktop_->display().c_str(), 1);  // the second desktop set it for itself
    auto pointer = platform::linux::x11::XTestPointer::open(name);
    ASSERT_TRUE(pointer) << pointer.error();
    platform::Platform gone;
    gone.pointer = std::move(*pointer);
    Hands hands = hands_of(&gone);
    // Proves the connection worked, so the failures below come from losing the server.
    ASSERT_TRUE(move_mouse_to(5, 5, hands));
    // Ends the server while the pointer still holds its connection. Xlib's default answer to a
    // broken connection is to exit the process; here the calls must return errors.
    other.reset();

    auto clicked = left_click(5, 5, hands);
    ASSERT_FALSE(clicked);
    EXPECT_EQ(clicked.error().to_string(), "Input Error: Mouse error at (5, 5): the connection to the X display was lost");
    EXPECT_FALSE(move_mouse_to(1, 1, hands));
    // The position has no error to return, so a lost display reads as (0, 0).
    EXPECT_EQ(get_mouse_position(hands), (MousePosition{0, 0}));
    // Another test's server may have taken the freed display number by now; opening it
    // then succeeds, as on a display that came back.
    if (auto reopened = platform::linux::x11::XTestPointer::open(name); !reopened) {
        EXPECT_EQ(reopened.error(), "cannot open the X display \"" + name + "\"");
    }
}

}  // namespace
}  // namespace velto::input::mouse
