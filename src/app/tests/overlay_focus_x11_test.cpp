// The overlay shown without the focus, while another program's window has it: a GTK program
// of the test's own, on a bare X server and under openbox. No compositing manager runs, so
// the overlay is drawn opaque, with no alpha channel.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/shell/shell.hpp"
#include "app/windows/windows.hpp"
#include "entry_helper.hpp"
#include "fixture_shell.hpp"
#include "x11_support.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "x11_test_desktop.hpp"

namespace {

using namespace velto::app;
using velto::test::run_until;
using velto::test::TestClient;
using velto::test::X11Session;

// The client window titled `title` among the root's children and their children (a window
// manager's frames hold the clients).
std::optional<::Window> window_titled(TestClient& x, const std::string& title, ::Window under = 0, int depth = 0) {
    if (under == 0) under = x.root();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x.get(), under, &root, &parent, &children, &n)) return std::nullopt;
    std::optional<::Window> found;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(x.get(), children[i], &name) && name != nullptr) {
            if (title == name) found = children[i];
            XFree(name);
        }
        if (!found && depth < 2) found = window_titled(x, title, children[i], depth + 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Whether `w` is `ancestor` or lies inside it.
bool within(TestClient& x, ::Window w, ::Window ancestor) {
    while (w != 0 && w != x.root()) {
        if (w == ancestor) return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(x.get(), w, &root, &parent, &children, &n)) return false;
        if (children != nullptr) XFree(children);
        w = parent;
    }
    return false;
}

bool viewable(TestClient& x, ::Window w) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(x.get(), w, &attributes) && attributes.map_state == IsViewable;
}

// Asks the window manager for the frame extents of a window of the test's own and waits for
// its answer: it handles requests in order, so whatever it did for what came before is done.
bool window_manager_round_trip(TestClient& x) {
    ::Window probe = XCreateSimpleWindow(x.get(), x.root(), 0, 0, 10, 10, 0, 0, 0);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = XInternAtom(x.get(), "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(x.get(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    const bool answered =
        velto::test::wait_until([&] { return x.property(probe, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4; }, 10.0);
    XDestroyWindow(x.get(), probe);
    XSync(x.get(), False);
    return answered;
}

class OverlayFocusX11 : public ::testing::Test {
protected:
    void SetUp() override {
        X11Session::get();
        shell_ = std::make_unique<shell::Shell>(fixture_shell_options(data_.path()));
        // As at the program's start: made hidden, its page loaded, shown later.
        ASSERT_TRUE(windows::initialize_macro_overlay(*shell_));
        ASSERT_TRUE(velto::test::wait_loaded(shell_->view(windows::kOverlayLabel)));
    }
    void TearDown() override { shell_.reset(); }

    // Whatever the toolkit does at what it was told (a focus it takes when asked, say) is
    // done and has reached the server.
    static void settle_the_toolkit() {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        gdk_display_sync(gdk_display_get_default());
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        gdk_display_sync(gdk_display_get_default());
    }

    ::Window overlay_xid() {
        GtkWindow* overlay = shell_->window(windows::kOverlayLabel);
        return overlay ? gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(overlay))) : 0;
    }

    // Shows and hides the overlay without the focus, twice (a first showing, then one after
    // hiding), and checks each time that `focused` keeps the keyboard; `managed` tells
    // whether a window manager runs and should also keep `focused` its active window.
    void show_twice_keeping_the_focus_in(TestClient& x, ::Window focused, bool managed) {
        for (const char* round : {"first showing", "shown again after hiding"}) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(windows::show_macro_overlay(*shell_, false));
            const ::Window overlay = overlay_xid();
            ASSERT_NE(overlay, 0u);
            ASSERT_TRUE(run_until([&] { return viewable(x, overlay); })) << "the overlay is not on the screen";
            if (managed) {
                ASSERT_TRUE(run_until([&] { return x.has_state(overlay, "_NET_WM_STATE_ABOVE"); }))
                    << "openbox did not manage the overlay";
                ASSERT_TRUE(window_manager_round_trip(x));
                settle_the_toolkit();
                const auto active = x.property(x.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
                ASSERT_EQ(active.size(), 1u);
                EXPECT_EQ(active[0], focused) << "the overlay became the active window: " << (active[0] == overlay);
            } else {
                settle_the_toolkit();
            }
            EXPECT_TRUE(within(x, x.focus(), focused)) << "the keyboard focus left the other program";
            ASSERT_TRUE(windows::hide_macro_overlay(*shell_));
            ASSERT_TRUE(run_until([&] { return !viewable(x, overlay); }));
        }
        // No compositing manager: the overlay has no alpha channel to draw through.
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(x.get(), overlay_xid(), &attributes));
        EXPECT_EQ(attributes.depth, 24);
    }

    velto::test::TempDir data_;
    std::unique_ptr<shell::Shell> shell_;
};

TEST_F(OverlayFocusX11, WithoutAWindowManagerTheOtherProgramKeepsTheKeyboard) {
    TestClient x;
    velto::test::EntryHelper other(VELTO_ENTRY_HELPER);  // back once its entry has the focus
    auto window = window_titled(x, "velto entry");
    ASSERT_TRUE(window);
    ASSERT_TRUE(within(x, x.focus(), *window));
    show_twice_keeping_the_focus_in(x, *window, false);
}

TEST_F(OverlayFocusX11, UnderOpenboxTheOtherProgramStaysActive) {
    velto::test::WindowManager openbox;
    TestClient x;
    velto::test::EntryHelper other(VELTO_ENTRY_HELPER);  // back once its entry has the focus
    auto window = window_titled(x, "velto entry");
    ASSERT_TRUE(window);
    ASSERT_TRUE(velto::test::wait_until(
        [&] {
            const auto active = x.property(x.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
            return active.size() == 1 && active[0] == *window;
        },
        15.0))
        << "the other program did not become the active window";
    show_twice_keeping_the_focus_in(x, *window, true);
}

}  // namespace
