// The overlay shown without the focus, while another program's window has it: a GTK program
// of the test's own, on a bare X server and under openbox. No compositing manager runs, so
// the overlay is drawn opaque, with no alpha channel.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "desktop/windows.hpp"
#include "shell/shell.hpp"
#include "x11_support.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "x11_test_desktop.hpp"

namespace velto::shell {
const AssetTable& fixture_assets();
}

namespace {

using namespace velto::shell;
using velto::test::run_until;
using velto::test::TestClient;
using velto::test::X11Session;

// The GTK program with one text entry, started with its input on a pipe; it ends when the
// pipe closes, and is ended by its id should it not.
class OtherProgram {
public:
    OtherProgram() {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execl(VELTO_ENTRY_HELPER, VELTO_ENTRY_HELPER, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = ::fdopen(out[0], "r");
    }
    ~OtherProgram() {
        ::close(input_);
        if (output_ != nullptr) std::fclose(output_);
        if (pid_ > 0) {
            if (!velto::test::wait_until([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5.0)) {
                ::kill(pid_, SIGTERM);
                ::waitpid(pid_, nullptr, 0);
            }
        }
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // Its "ready" line, within 20 s: its entry has the keyboard focus.
    bool ready() {
        if (output_ == nullptr) return false;
        pollfd wait{::fileno(output_), POLLIN, 0};
        if (::poll(&wait, 1, 20000) != 1) return false;
        char line[64] = {};
        return std::fgets(line, sizeof line, output_) != nullptr && std::string(line) == "ready\n";
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::FILE* output_ = nullptr;
};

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
        ShellOptions options;
        options.assets = &fixture_assets();
        options.web_data_dir = data_.path() / "webview";
        options.web_cache_dir = data_.path() / "cache";
        options.app_data_dir = [this]() -> std::expected<std::filesystem::path, std::string> { return data_.path(); };
        shell_ = std::make_unique<Shell>(std::move(options));
        // As at the program's start: made hidden, its page loaded, shown later.
        ASSERT_TRUE(initialize_macro_overlay(*shell_));
        ASSERT_TRUE(velto::test::wait_loaded(shell_->view(kOverlayLabel)));
    }
    void TearDown() override { shell_.reset(); }

    ::Window overlay_xid() {
        GtkWindow* overlay = shell_->window(kOverlayLabel);
        return overlay ? gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(overlay))) : 0;
    }

    // Shows and hides the overlay without the focus, twice (a first showing, then one after
    // hiding), and checks each time that `focused` keeps the keyboard; `managed` tells
    // whether a window manager runs and should also keep `focused` its active window.
    void show_twice_keeping_the_focus_in(TestClient& x, ::Window focused, bool managed) {
        for (const char* round : {"first showing", "shown again after hiding"}) {
            SCOPED_TRACE(round);
            ASSERT_TRUE(show_macro_overlay(*shell_, false));
            const ::Window overlay = overlay_xid();
            ASSERT_NE(overlay, 0u);
            ASSERT_TRUE(run_until([&] { return viewable(x, overlay); })) << "the overlay is not on the screen";
            if (managed) {
                ASSERT_TRUE(run_until([&] { return x.has_state(overlay, "_NET_WM_STATE_ABOVE"); }))
                    << "openbox did not manage the overlay";
                ASSERT_TRUE(window_manager_round_trip(x));
                // Whatever GTK does at the window manager's word is done too.
                run_until([] { return false; }, std::chrono::milliseconds(100));
                const auto active = x.property(x.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
                ASSERT_EQ(active.size(), 1u);
                EXPECT_EQ(active[0], focused) << "the overlay became the active window: " << (active[0] == overlay);
            } else {
                XSync(x.get(), False);
                run_until([] { return false; }, std::chrono::milliseconds(100));
            }
            EXPECT_TRUE(within(x, x.focus(), focused)) << "the keyboard focus left the other program";
            ASSERT_TRUE(hide_macro_overlay(*shell_));
            ASSERT_TRUE(run_until([&] { return !viewable(x, overlay); }));
        }
        // No compositing manager: the overlay has no alpha channel to draw through.
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(x.get(), overlay_xid(), &attributes));
        EXPECT_EQ(attributes.depth, 24);
    }

    velto::test::TempDir data_;
    std::unique_ptr<Shell> shell_;
};

TEST_F(OverlayFocusX11, WithoutAWindowManagerTheOtherProgramKeepsTheKeyboard) {
    TestClient x;
    OtherProgram other;
    ASSERT_TRUE(other.ready());
    auto window = window_titled(x, "velto entry");
    ASSERT_TRUE(window);
    ASSERT_TRUE(within(x, x.focus(), *window));
    show_twice_keeping_the_focus_in(x, *window, false);
}

TEST_F(OverlayFocusX11, UnderOpenboxTheOtherProgramStaysActive) {
    velto::test::WindowManager openbox;
    TestClient x;
    OtherProgram other;
    ASSERT_TRUE(other.ready());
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
