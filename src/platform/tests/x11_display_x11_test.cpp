/*
 * Exercises the display connection, the scoped error traps, the process-wide error handler and the
 * atom cache against a private X server. The requests name a window that does not exist, and the
 * tests check where the resulting error lands: in the innermost trap, nowhere visible for an
 * untrapped connection of ours, or in the earlier handler for a foreign one. The handlers are
 * installed once for the suite, and their order matters.
 */
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <thread>

#include "platform/linux/x11/display.hpp"
#include "private_desktop.hpp"

namespace velto::platform::linux::x11 {
namespace {

// Stands for GDK's handler: whatever was installed before ours must still see the errors
// of the connections that are not ours.
std::atomic<int> foreign_errors{0};
int count_foreign(::Display*, XErrorEvent*) {
    ++foreign_errors;
    return 0;
}

class X11DisplayTest : public ::testing::Test {
protected:
    // Xlib keeps a single error handler per process. count_foreign has to be in place before
    // install_error_handler runs, because ours passes foreign errors to whatever it replaced.
    static void SetUpTestSuite() {
        desktop_ = new test::PrivateDesktop();
        init_threads();
        XSetErrorHandler(count_foreign);
        install_error_handler();
    }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }
    static test::PrivateDesktop* desktop_;
};
test::PrivateDesktop* X11DisplayTest::desktop_ = nullptr;

constexpr ::Window kNoSuchWindow = 0x7ffff0;

TEST_F(X11DisplayTest, OpensTheDisplayAndReportsOneItCannotOpen) {
    auto d = Display::open();
    ASSERT_TRUE(d) << d.error();
    EXPECT_NE(d->root(), 0u);
    auto missing = Display::open(":987");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "cannot open the X display \":987\"");
}

TEST_F(X11DisplayTest, ATrapCatchesTheErrorsOfItsConnectionOnly) {
    auto d = Display::open();
    ASSERT_TRUE(d);
    XWindowAttributes attrs;
    {
        ErrorTrap trap(d->get());
        XGetWindowAttributes(d->get(), kNoSuchWindow, &attrs);
        // XMapWindow and its like are buffered and get no reply, so an error may surface only
        // after a round trip; sync has to come before the code is read.
        EXPECT_EQ(trap.sync(), BadWindow);
        EXPECT_NE(trap.error_text().find("BadWindow"), std::string::npos) << trap.error_text();
    }
    {
        ErrorTrap outer(d->get());
        {
            ErrorTrap inner(d->get());
            XMapWindow(d->get(), kNoSuchWindow);
            EXPECT_EQ(inner.sync(), BadWindow);
        }
        EXPECT_EQ(outer.sync(), Success);  // the inner trap took it
    }
    // Untrapped errors on our own connection are logged and dropped: the process goes on.
    XMapWindow(d->get(), kNoSuchWindow);
    XSync(d->get(), False);
    EXPECT_EQ(foreign_errors.load(), 0);
}

TEST_F(X11DisplayTest, ErrorsOfOtherConnectionsGoToTheHandlerBefore) {
    ::Display* foreign = XOpenDisplay(nullptr);  // as GDK's own connection would be
    ASSERT_NE(foreign, nullptr);
    // The counter lasts for the whole process, so the test compares against its value beforehand.
    const int before = foreign_errors.load();
    XMapWindow(foreign, kNoSuchWindow);
    XSync(foreign, False);
    EXPECT_EQ(foreign_errors.load(), before + 1);
    XCloseDisplay(foreign);
}

TEST_F(X11DisplayTest, AtomsAreInternedOnceAndSharedBetweenThreads) {
    auto d = Display::open();
    ASSERT_TRUE(d);
    AtomCache atoms(d->get());
    const ::Atom active = atoms.get("_NET_ACTIVE_WINDOW");
    EXPECT_NE(active, 0u);
    EXPECT_EQ(atoms.get("_NET_ACTIVE_WINDOW"), active);
    // ATOM is predefined by the X protocol, so its value is known without asking the server.
    EXPECT_EQ(atoms.get("ATOM"), XA_ATOM);
    std::atomic<int> same{0};
    std::thread a([&] { same += atoms.get("_NET_WM_PID") == XInternAtom(d->get(), "_NET_WM_PID", True); });
    std::thread b([&] { same += atoms.get("_NET_WM_PID") != 0; });
    a.join();
    b.join();
    // Each thread adds 1 if its comparison held, so 2 means both did.
    EXPECT_EQ(same.load(), 2);
}

}  // namespace
}  // namespace velto::platform::linux::x11
