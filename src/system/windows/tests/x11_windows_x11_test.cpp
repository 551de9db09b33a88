/*
 * Drives the window actions through the X11 platform layer against a real X server and reads the
 * outcome back over a second connection, the TestClient. A test builds parameters with request,
 * passes them to an execute function together with hands, and compares both the returned message
 * and the server's state. Under openbox the results are polled, because the window manager acts on
 * its own time; without one they are read once. The desktop, and openbox where used, is shared by
 * a whole suite, while windows_, hands and the client are new for each test. Expected positions
 * rest on a screen of 1280x800.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>

#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_windows.hpp"
#include "private_desktop.hpp"
#include "system/windows/window_actions.hpp"
#include "x11_test_desktop.hpp"

namespace velto::system::windows {
namespace {

using test::FrameGeometry;
using test::wait_until;

// Pads to at least eight digits, so 0x200001 becomes "0x00200001", a form hwnd_from_string
// accepts.
std::string hwnd(::Window w) { return fmt::format("0x{:08X}", static_cast<unsigned long>(w)); }

// Fills in just what every action needs. Movement type, coordinates and anchor stay as the
// parameters' defaults until a test sets them.
SystemActionParameters request(std::string category, std::string type, ::Window w) {
    SystemActionParameters p;
    p.category = std::move(category);
    p.action_type = std::move(type);
    p.hwnd = hwnd(w);
    return p;
}

// The window manager applies requests a moment later: wait for the frame to get there.
::testing::AssertionResult frame_reaches(test::TestClient& client, ::Window w,
                                         std::function<bool(const FrameGeometry&)> ok) {
    // Keeps the latest frame polled, so that on a timeout the failure message shows where the
    // window actually ended up.
    FrameGeometry last;
    if (wait_until([&] {
            last = client.frame(w);
            return ok(last);
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame at (" << last.x << ", " << last.y << ") " << last.width << "x"
                                         << last.height;
}

// Shared base of the suites. GoogleTest calls SetUpTestSuite before it constructs the first
// fixture, so the desktop exists by the time the member initializers create windows_ and a derived
// class opens its client.
class WindowsOnX : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to come before anything opens a display. The error handler matters for the tests on
        // destroyed windows: Xlib's default handler ends the process on a protocol error such as
        // BadWindow.
        desktop_ = new test::PrivateDesktop();
        platform::linux::x11::init_threads();
        platform::linux::x11::install_error_handler();
    }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }
    // One pointer serves the derived suites as well. They run one after the other, and each
    // creates its own desktop and deletes it before the next one starts.
    static test::PrivateDesktop* desktop_;

    WindowsOnX() {
        // Drops the settle pauses inside the actions, so the tests wait by polling for results
        // instead. The uniform hook is not set here, which is why tests with random offsets use
        // equal bounds or check a range.
        hands.timing.pause = [](std::uint32_t) {};
    }
    void SetUp() override { hands.windows = windows_.get(); }

    // Owns the platform object; hands merely borrows the pointer. Declared before hands, it is
    // destroyed after it.
    std::unique_ptr<platform::Windows> windows_ = platform::linux::x11::create_x11_windows();
    WindowHands hands;
};
test::PrivateDesktop* WindowsOnX::desktop_ = nullptr;

// ---- with a window manager ---------------------------------------------------------------

class WindowsUnderOpenbox : public WindowsOnX {
protected:
    // Static functions hide the base version rather than override it, so the base has to be called
    // by name, and first: openbox connects to the display named in the environment when it starts.
    static void SetUpTestSuite() {
        WindowsOnX::SetUpTestSuite();
        wm_ = new test::WindowManager();
    }
    static void TearDownTestSuite() {
        // Reverse order of the set-up: the destructor ends openbox and waits for it while its
        // display still exists.
        delete wm_;
        wm_ = nullptr;
        WindowsOnX::TearDownTestSuite();
    }
    static test::WindowManager* wm_;
    // A connection for each test. Closing it makes the server destroy the windows it created, so
    // none is left over for the next test.
    test::TestClient client;
};
test::WindowManager* WindowsUnderOpenbox::wm_ = nullptr;

TEST_F(WindowsUnderOpenbox, MovesPlaceTheFrameAbsoluteRelativeAndWithOffsets) {
    const ::Window w = client.open_window(200, 150, 300, 200, "mover", true);
    const FrameGeometry start = client.frame(w);
    auto read = windows_->frame_rect(w);
    ASSERT_TRUE(read) << read.error();
    // The platform and the client measure the frame over separate connections; the later position
    // checks rely on both meaning the same rectangle.
    EXPECT_EQ((FrameGeometry{read->left, read->top, read->width, read->height}), start);
    EXPECT_GT(start.height, 200);  // the title bar counts

    SystemActionParameters p = request("positioning", "move", w);
    p.movement_type = "absolute";
    p.x = 40;
    p.y = 30;
    auto absolute = execute_positioning_action(p, hands);
    ASSERT_TRUE(absolute) << absolute.error();
    EXPECT_EQ(absolute->message, "Window moved to (40, 30)");
    EXPECT_TRUE(frame_reaches(client, w, [&](const FrameGeometry& f) { return f.x == 40 && f.y == 30; }));

    // Starts from the frame at (40, 30): the step of (10, -20) gives (50, 10), and equal bounds
    // fix the offset at (5, 33), so the result is (55, 43).
    p.movement_type = "relative";
    p.x = 10;
    p.y = -20;
    p.enable_random_offset = true;
    p.random_offset_min_x = p.random_offset_max_x = 5;
    p.random_offset_min_y = p.random_offset_max_y = 33;
    auto relative = execute_positioning_action(p, hands);
    ASSERT_TRUE(relative) << relative.error();
    EXPECT_EQ(relative->message, "Window moved to (55, 43)");
    EXPECT_TRUE(frame_reaches(client, w, [&](const FrameGeometry& f) { return f.x == 55 && f.y == 43; }));

    // Bounds given high before low: drawn between them.
    p.movement_type = "absolute";
    // The offset for x lies in 10 to 20 and for y in -20 to -10, hence 110 to 120 and 80 to 90
    // below.
    p.x = 100;
    p.y = 100;
    p.random_offset_min_x = 20;
    p.random_offset_max_x = 10;
    p.random_offset_min_y = -10;
    p.random_offset_max_y = -20;
    ASSERT_TRUE(execute_positioning_action(p, hands));
    EXPECT_TRUE(frame_reaches(client, w,
                              [&](const FrameGeometry& f) { return f.x >= 110 && f.x <= 120 && f.y >= 80 && f.y <= 90; }));
    // A move must leave the size alone.
    EXPECT_EQ(client.frame(w).width, start.width);
}

TEST_F(WindowsUnderOpenbox, AnchorAndTheSixtyPercentResizeCountTheFrame) {
    const ::Window w = client.open_window(100, 100, 300, 200, "anchored", true);
    const FrameGeometry start = client.frame(w);
    SystemActionParameters p = request("positioning", "anchor", w);
    p.anchor_position = "bottomRight";
    auto anchored = execute_positioning_action(p, hands);
    ASSERT_TRUE(anchored) << anchored.error();
    // The free space is computed from the frame, not from the 300x200 client area, so the
    // decorations have to end flush with the screen's edges.
    const int left = 1280 - start.width, top = 800 - start.height;
    EXPECT_EQ(anchored->message, fmt::format("Window anchored to bottomRight at ({}, {})", left, top));
    EXPECT_TRUE(frame_reaches(client, w, [&](const FrameGeometry& f) { return f.x == left && f.y == top; }));

    // 60 % of 1280x800 is 768x480, and half of what remains, 512 and 320, puts the corner at (256,
    // 160). The whole frame must match this, decorations included.
    auto minimized = execute_size_action(request("size", "minimize", w), hands);
    ASSERT_TRUE(minimized) << minimized.error();
    EXPECT_EQ(minimized->message, "Window resized to 768x480 at (256, 160)");
    EXPECT_TRUE(frame_reaches(client, w, [](const FrameGeometry& f) { return f == FrameGeometry{256, 160, 768, 480}; }));
}

TEST_F(WindowsUnderOpenbox, BringToFrontActivatesAndSendToBackLowers) {
    const ::Window a = client.open_window(50, 50, 200, 150, "first", true);
    const ::Window b = client.open_window(80, 80, 200, 150, "second", true);
    // The list runs from bottom to top, so back() is the topmost window and front() the lowest.
    auto stacking = [&] { return client.property(client.root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW); };
    auto active = [&] {
        auto v = client.property(client.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return v.empty() ? 0ul : v[0];
    };

    ASSERT_TRUE(execute_layers_action(request("layers", "bringToFront", a), hands));
    EXPECT_TRUE(wait_until([&] { return !stacking().empty() && stacking().back() == a && active() == a; }));

    auto back = execute_layers_action(request("layers", "sendToBack", a), hands);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->message, "Window sent to back successfully");
    EXPECT_TRUE(wait_until([&] { return !stacking().empty() && stacking().front() == a && stacking().back() == b; }));

    // An iconified window is brought back first.
    ASSERT_TRUE(execute_size_action(request("size", "reduce", b), hands));
    // This wait is needed: bringToFront asks whether the window is iconic, and if it asked before
    // openbox had acted, it would skip the restore.
    ASSERT_TRUE(wait_until([&] { return client.iconic(b); }));
    ASSERT_TRUE(execute_layers_action(request("layers", "bringToFront", b), hands));
    EXPECT_TRUE(wait_until([&] { return !client.iconic(b) && active() == b && stacking().back() == b; }));
}

TEST_F(WindowsUnderOpenbox, ReduceRestoreAndMaximizeGoThroughTheWindowState) {
    const ::Window w = client.open_window(60, 60, 250, 180, "stateful", true);
    auto reduced = execute_size_action(request("size", "reduce", w), hands);
    ASSERT_TRUE(reduced);
    // Both the older WM_STATE and the hidden flag in _NET_WM_STATE have to change, as other
    // programs may read either.
    EXPECT_TRUE(wait_until([&] { return client.iconic(w) && client.has_state(w, "_NET_WM_STATE_HIDDEN"); }));
    auto iconic = windows_->is_iconic(w);
    ASSERT_TRUE(iconic);
    EXPECT_TRUE(*iconic);

    auto restored = execute_size_action(request("size", "restore", w), hands);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_TRUE(wait_until([&] { return !client.iconic(w) && !client.has_state(w, "_NET_WM_STATE_HIDDEN"); }));

    auto maximized = execute_size_action(request("size", "maximize", w), hands);
    ASSERT_TRUE(maximized) << maximized.error();
    EXPECT_TRUE(wait_until([&] {
        return client.has_state(w, "_NET_WM_STATE_MAXIMIZED_VERT") && client.has_state(w, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }));
    // Polled separately from the state flags, since the property and the frame's size need not
    // change at the same moment.
    EXPECT_TRUE(frame_reaches(client, w, [](const FrameGeometry& f) { return f.width == 1280; }));

    ASSERT_TRUE(execute_size_action(request("size", "restore", w), hands));
    EXPECT_TRUE(wait_until([&] { return !client.has_state(w, "_NET_WM_STATE_MAXIMIZED_VERT"); }));
    EXPECT_TRUE(frame_reaches(client, w, [](const FrameGeometry& f) { return f.width < 1280; }));
}

TEST_F(WindowsUnderOpenbox, ShowingTheDesktopTogglesAndTogglesBack) {
    const ::Window w = client.open_window(60, 60, 250, 180, "hidden by the desktop", true);
    auto showing = [&] {
        auto v = client.property(client.root(), "_NET_SHOWING_DESKTOP", XA_CARDINAL);
        // An absent property counts as not showing the desktop.
        return !v.empty() && v[0] == 1;
    };
    // The mode belongs to the root window, which the suite shares, so the test needs it off at the
    // start and toggles it back before it ends.
    ASSERT_FALSE(showing());
    ASSERT_TRUE(windows_->toggle_showing_desktop());
    EXPECT_TRUE(wait_until(showing));
    ASSERT_TRUE(windows_->toggle_showing_desktop());
    EXPECT_TRUE(wait_until([&] { return !showing(); }));
    EXPECT_TRUE(wait_until([&] { return !client.iconic(w); }));
}

// ---- a handle that names no window, either way -------------------------------------------

void expect_no_window_outcomes(WindowHands& hands, ::Window gone) {
    struct Case {
        std::string category, type;
        std::optional<std::string> movement, anchor;
        std::string outcome;
    };
    // The expected text starts with "ok: " where the action reports success. Reduce, bringToFront
    // and the minimize fallback do so even here, because they ignore what the platform calls
    // return. A relative move and an anchor fail earlier than an absolute move, when they read the
    // frame.
    const std::vector<Case> cases = {
        {"size", "restore", {}, {}, "Failed to restore window"},
        {"size", "maximize", {}, {}, "Failed to maximize window"},
        {"size", "minimize", {}, {}, "ok: Window minimized to taskbar (fallback)"},
        {"size", "reduce", {}, {}, "ok: Window reduced to taskbar successfully"},
        {"layers", "bringToFront", {}, {}, "ok: Window brought to front successfully"},
        {"layers", "sendToBack", {}, {}, "Failed to sent to back window"},
        {"positioning", "move", "absolute", {}, "Failed to move window"},
        {"positioning", "move", "relative", {}, "Failed to get current window position"},
        {"positioning", "anchor", {}, "top", "Failed to get window dimensions"},
    };
    // Three kinds of bad handle: a window already destroyed, a number one past the 32-bit range of
    // X window ids, and zero. All three parse as handles, so the failure has to come from the
    // platform.
    for (const std::string& handle : {hwnd(gone), std::string("0x100000000"), std::string("0x0")}) {
        for (const Case& c : cases) {
            SystemActionParameters p = request(c.category, c.type, 0);
            p.hwnd = handle;
            p.movement_type = c.movement;
            p.anchor_position = c.anchor;
            // Set for all cases, since a move without coordinates would stop at its parameter
            // checks and never reach the window.
            p.x = 1;
            p.y = 2;
            auto r = run_system_action(p, hands);
            EXPECT_EQ(r ? "ok: " + r->message : r.error(), c.outcome) << handle << " " << c.type;
        }
    }
}

TEST_F(WindowsUnderOpenbox, AHandleThatNamesNoWindowFailsWithoutEndingTheProcess) {
    const ::Window w = client.open_window(10, 10, 50, 50, "gone", true);
    XDestroyWindow(client.get(), w);
    // Makes the server finish the destruction before the actions, on their own connection, name
    // the window.
    XSync(client.get(), False);
    expect_no_window_outcomes(hands, w);
}

// ---- without a window manager ------------------------------------------------------------

class WindowsWithoutManager : public WindowsOnX {
protected:
    // The suite set-up is inherited, so no openbox runs. Windows must be opened with managed
    // false; otherwise open_window would wait for frame extents that never come and throw.
    test::TestClient client;
};

TEST_F(WindowsWithoutManager, TheWindowItselfIsMovedResizedAndRestacked) {
    const ::Window a = client.open_window(10, 20, 200, 100, "plain a", false);
    const ::Window b = client.open_window(30, 40, 200, 100, "plain b", false);
    SystemActionParameters p = request("positioning", "move", a);
    p.movement_type = "relative";
    p.x = 5;
    p.y = 7;
    // Added to the window's own position: 10 + 5 and 20 + 7. The frame is read once without
    // polling, so the move must have taken effect when the action returns.
    auto moved = execute_positioning_action(p, hands);
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(moved->message, "Window moved to (15, 27)");
    EXPECT_EQ(client.frame(a), (FrameGeometry{15, 27, 200, 100}));
    // The last child of the root is the topmost; a move also raises the window and gives it the
    // focus.
    EXPECT_EQ(client.root_stacking().back(), a);
    EXPECT_EQ(client.focus(), a);

    ASSERT_TRUE(execute_layers_action(request("layers", "sendToBack", a), hands));
    auto order = client.root_stacking();
    EXPECT_LT(std::find(order.begin(), order.end(), a), std::find(order.begin(), order.end(), b));

    ASSERT_TRUE(execute_size_action(request("size", "minimize", b), hands));
    EXPECT_EQ(client.frame(b), (FrameGeometry{256, 160, 768, 480}));
    ASSERT_TRUE(execute_size_action(request("size", "maximize", b), hands));
    EXPECT_EQ(client.frame(b), (FrameGeometry{0, 0, 1280, 800}));

    // Replaces the whole request, so no movement type or coordinates carry over. For the 200x100
    // window, bottom means (1280 - 200) / 2 = 540 and 800 - 100 = 700.
    p = request("positioning", "anchor", a);
    p.anchor_position = "bottom";
    ASSERT_TRUE(execute_positioning_action(p, hands));
    EXPECT_EQ(client.frame(a), (FrameGeometry{540, 700, 200, 100}));
}

TEST_F(WindowsWithoutManager, NoDesktopModeAndNoWindowAnswerFailures) {
    auto toggled = windows_->toggle_showing_desktop();
    ASSERT_FALSE(toggled);
    EXPECT_EQ(toggled.error(), "no window manager runs");
    const ::Window w = client.open_window(10, 10, 50, 50, "gone", false);
    XDestroyWindow(client.get(), w);
    XSync(client.get(), False);
    // The same table as under openbox: callers get the same answers whether or not a window
    // manager runs.
    expect_no_window_outcomes(hands, w);
}

}  // namespace
}  // namespace velto::system::windows
