/*
 * Runs the gestures with the X11 backends against a window manager on a private desktop. That
 * desktop and the window manager are shared by the whole suite, while the client and the backends
 * are created anew for each test. The window manager reacts in its own time, so the tests wait for
 * an effect instead of checking it right after the call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../../windows/tests/x11_test_desktop.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_windows.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "private_desktop.hpp"
#include "system/navigation/navigation.hpp"

namespace velto::system::navigation {
namespace {

class NavigationUnderOpenbox : public ::testing::Test {
protected:
    // The desktop starts before the window manager that runs on it, and the teardown goes the
    // other way round.
    static void SetUpTestSuite() {
        desktop_ = new test::PrivateDesktop();
        platform::linux::x11::init_threads();
        platform::linux::x11::install_error_handler();
        wm_ = new test::WindowManager();
    }
    static void TearDownTestSuite() {
        delete wm_;
        delete desktop_;
        wm_ = nullptr;
        desktop_ = nullptr;
    }
    static test::PrivateDesktop* desktop_;
    static test::WindowManager* wm_;

    // Gives 0 while the property is unset, which matches no window.
    unsigned long active() {
        auto v = client.property(client.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return v.empty() ? 0ul : v[0];
    }

    test::TestClient client;
    std::unique_ptr<platform::Keyboard> keyboard = platform::linux::x11::create_xtest_keyboard();
    std::unique_ptr<platform::Windows> windows = platform::linux::x11::create_x11_windows();
};
test::PrivateDesktop* NavigationUnderOpenbox::desktop_ = nullptr;
test::WindowManager* NavigationUnderOpenbox::wm_ = nullptr;

// The real gesture, pauses and all: the window manager's Alt+Tab moves the focus to the
// window used before, and the modifiers end released.
TEST_F(NavigationUnderOpenbox, AltTabSwitchesTheFocusToTheWindowUsedBefore) {
    const ::Window first = client.open_window(50, 50, 200, 150, "first", true);
    const ::Window second = client.open_window(300, 50, 200, 150, "second", true);
    // Activating the second window makes the first the one used before, the target of a single
    // Alt+Tab. The wait keeps the keys from starting until the focus has moved.
    ASSERT_TRUE(windows->raise_and_activate(second));
    ASSERT_TRUE(test::wait_until([&] { return active() == second; }));

    NavigationHands hands{windows.get(), keyboard.get(), {}};
    auto r = execute_switch_window("next", 1, hands);
    ASSERT_TRUE(r);
    EXPECT_TRUE(test::wait_until([&] { return active() == first; })) << std::hex << active();

    // XQueryKeymap fills 32 bytes with one bit per key code, so all zeros means that no key at all
    // is down.
    char keys[32];
    XQueryKeymap(client.get(), keys);
    for (char k : keys) EXPECT_EQ(k, 0);
}

TEST_F(NavigationUnderOpenbox, ShowDesktopTogglesTheWindowManagersMode) {
    NavigationHands hands{windows.get(), keyboard.get(), {}};
    auto showing = [&] {
        auto v = client.property(client.root(), "_NET_SHOWING_DESKTOP", XA_CARDINAL);
        return !v.empty() && v[0] == 1;
    };
    auto shown = execute_show_desktop(hands);
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(shown->action_performed, "System API");
    // Waiting here lets the mode take effect before the next call toggles it back.
    EXPECT_TRUE(test::wait_until(showing));
    ASSERT_TRUE(execute_show_desktop(hands));
    EXPECT_TRUE(test::wait_until([&] { return !showing(); }));
}

}  // namespace
}  // namespace velto::system::navigation
