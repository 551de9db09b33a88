/*
 * Reads monitors from a real X server on a private desktop, through the X11 implementation of the
 * monitor list, and checks the configuration and resolution made from them. The tests share one
 * desktop for the whole suite, so a test that changes the server's monitors has to put them back.
 */
#include <gtest/gtest.h>

#include "platform/linux/x11/x11_screens.hpp"
#include "private_desktop.hpp"
#include "system/screens/screen_info.hpp"
// Xlib's macros come last.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace velto::system::screens {
namespace {

class ScreensX11Test : public ::testing::Test {
protected:
    // The desktop is started once for the suite and not for each test; the tests find it through
    // the default display.
    static void SetUpTestSuite() { desktop_ = new velto::test::PrivateDesktop(); }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }
    static velto::test::PrivateDesktop* desktop_;
};
velto::test::PrivateDesktop* ScreensX11Test::desktop_ = nullptr;

TEST_F(ScreensX11Test, TheServersOneMonitorIsThePrimaryScreenAtItsSize) {
    auto screens = platform::linux::x11::create_screens();
    auto config = get_windows_screen_config(screens.get());
    ASSERT_TRUE(config) << config.error();
    ASSERT_EQ(config->displays.size(), 1u);
    EXPECT_EQ(config->displays[0], (DisplayInfo{0, 0, 0, 1280, 800, true, 1.0}));
    EXPECT_EQ(config->total_bounds, (BoundsInfo{0, 0, 1280, 800}));
    EXPECT_EQ(get_screen_resolution(screens.get()), (std::pair<std::int32_t, std::int32_t>{1280, 800}));
}

TEST_F(ScreensX11Test, MonitorsSetOnTheServerAreReadWithTheirPrimaryFlag) {
    ::Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const ::Window root = DefaultRootWindow(d);
    // Two monitors splitting the screen, the right one primary.
    XRRMonitorInfo left{};
    // The server knows a monitor by an atom, so each needs its own name. With noutput at 0 the
    // monitor is a plain rectangle tied to no output.
    left.name = XInternAtom(d, "VELTO-LEFT", False);
    left.x = 0, left.y = 0, left.width = 640, left.height = 800, left.noutput = 0;
    // The copy keeps the top edge, the size and the empty output list; the name, left edge and
    // primary flag are then replaced.
    XRRMonitorInfo right = left;
    right.name = XInternAtom(d, "VELTO-RIGHT", False);
    right.x = 640, right.primary = True;
    XRRSetMonitor(d, root, &left);
    XRRSetMonitor(d, root, &right);
    // Requests wait in this connection's buffer. Without the sync, the separate connection that
    // reads the monitors could ask before the server has seen them.
    XSync(d, False);

    auto screens = platform::linux::x11::create_screens();
    auto monitors = screens->monitors();
    ASSERT_TRUE(monitors) << monitors.error();
    // Each monitor is searched for, so the test depends neither on the order of the list nor on
    // its length.
    bool found_left = false, found_right = false;
    for (const platform::ScreenMonitor& m : *monitors) {
        if (m == platform::ScreenMonitor{0, 0, 640, 800, false}) found_left = true;
        if (m == platform::ScreenMonitor{640, 0, 640, 800, true}) found_right = true;
    }
    EXPECT_TRUE(found_left);
    EXPECT_TRUE(found_right);
    EXPECT_EQ(get_screen_resolution(screens.get()), (std::pair<std::int32_t, std::int32_t>{640, 800}));

    // The server outlives this test, and the one-monitor test would otherwise find these two.
    // Closing the display also sends the pending deletions.
    XRRDeleteMonitor(d, root, left.name);
    XRRDeleteMonitor(d, root, right.name);
    XCloseDisplay(d);
}

TEST_F(ScreensX11Test, ADisplayThatCannotBeOpenedIsReported) {
    auto screens = platform::linux::x11::create_screens(":987");
    auto config = get_windows_screen_config(screens.get());
    ASSERT_FALSE(config);
    // The configuration replaces the reason with its fixed message.
    EXPECT_EQ(config.error(), "Failed to enumerate display monitors");
    auto resolution = get_screen_resolution(screens.get());
    ASSERT_FALSE(resolution);
}

}  // namespace
}  // namespace velto::system::screens
