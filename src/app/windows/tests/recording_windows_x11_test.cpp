// The recording panel and the countdown on a real display, against a window of the test's
// own as the target: where they go, the panel following its target, the countdown letting
// clicks through to it, and the five commands' answers. There is no window manager here, so
// a window sits where it asked to be and the one mapped last is on top.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/tests/x11_support.hpp"
#include "app/windows/recording_windows.hpp"
#include "app/windows/window_commands.hpp"
#include "app/windows/windows.hpp"
#include "command_context.hpp"
#include "dispatch/registry.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_windows.hpp"

// Xlib's macros (Status, None, Bool …) last, after every header of the program's own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace velto::app::assets {
const AssetTable& fixture_assets();
}

namespace {

using namespace velto::app;
using namespace std::chrono_literals;
using nlohmann::json;
using velto::dispatch::Reply;
using velto::platform::WindowRect;
using velto::test::call_js;
using velto::test::run_until;

std::string hex(::Window w) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(w));
    return text;
}

std::string show(const WindowRect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.width) + " x " +
           std::to_string(r.height) + ")";
}

// An application window of the test's own, on its own connection, that notes the buttons
// pressed on it.
class TargetWindow {
public:
    TargetWindow(int x, int y, int width, int height) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) throw std::runtime_error("no display for the target window");
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(display_, screen);
        attributes.event_mask = ButtonPressMask;
        window_ = XCreateWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask, &attributes);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~TargetWindow() {
        if (window_) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    TargetWindow(const TargetWindow&) = delete;
    TargetWindow& operator=(const TargetWindow&) = delete;

    ::Display* display() const { return display_; }
    ::Window id() const { return window_; }
    std::string handle() const { return hex(window_); }

    void move(int x, int y) {
        XMoveWindow(display_, window_, x, y);
        XSync(display_, False);
    }
    void destroy() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }
    // What a window manager writes when the user iconifies or restores a window (ICCCM).
    void set_iconic(bool iconic) {
        const ::Atom wm_state = XInternAtom(display_, "WM_STATE", False);
        const long state[2] = {iconic ? 3L : 1L, 0L};
        XChangeProperty(display_, window_, wm_state, wm_state, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(state), 2);
        XSync(display_, False);
    }
    // A left click at (x, y) on the screen, as the user's mouse gives it.
    void click_at(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }
    bool button_pressed_at(int x, int y) {
        XEvent event;
        while (XCheckWindowEvent(display_, window_, ButtonPressMask, &event))
            if (event.xbutton.x_root == x && event.xbutton.y_root == y) return true;
        return false;
    }

    // Where the X server shows a window of ours now; nothing while it is not mapped.
    WindowRect on_screen(GtkWindow* window) const {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        if (!gdk) return {};
        const ::Window xid = gdk_x11_window_get_xid(gdk);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, xid, &attributes) || attributes.map_state != IsViewable) return {};
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(display_, xid, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }
    // Whether `above` is stacked over this window.
    bool stacked_below(GtkWindow* above) const {
        const ::Window other = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(above)));
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
        int mine = -1, theirs = -1;
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == window_) mine = static_cast<int>(i);
            if (children[i] == other) theirs = static_cast<int>(i);
        }
        if (children) XFree(children);
        return mine >= 0 && theirs > mine;  // bottom first
    }
    // The input hint the X server holds for a window of ours: False keeps the focus away.
    bool takes_input(GtkWindow* window) const {
        const ::Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)));
        XWMHints* hints = XGetWMHints(display_, xid);
        bool input = true;
        if (hints) {
            if (hints->flags & InputHint) input = hints->input != False;
            XFree(hints);
        }
        return input;
    }

private:
    ::Display* display_ = nullptr;
    ::Window window_ = 0;
};

class RecordingWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        velto::platform::linux::x11::init_threads();  // before the first Xlib call: the follower has its own connection
        velto::test::X11Session::get();
        velto::platform::linux::x11::install_error_handler();
    }

    void SetUp() override {
        shell::ShellOptions options;
        options.assets = &assets::fixture_assets();
        options.web_data_dir = data_.path() / "webview";
        options.web_cache_dir = data_.path() / "cache";
        shell_ = std::make_unique<shell::Shell>(std::move(options));
        fakes_.platform.platform.windows = velto::platform::linux::x11::create_x11_windows();
        windows::register_window_commands(commands_, *shell_);
        context_.emplace(*shell_, fakes_.executions, fakes_.pending_launch, fakes_.shortcuts, fakes_.pending_update,
                         fakes_.platform.platform, fakes_.catalogue, fakes_.database);
        monitor_ = *windows::primary_monitor().value();
    }

    void TearDown() override {
        call("close_recording_panel");
        call("close_recording_countdown");
        // The follower holds the platform's windows until it has seen the panel go.
        EXPECT_TRUE(run_until([] { return windows::panel_followers() == 0; }, 5s)) << windows::panel_followers();
        shell_.reset();
    }

    Reply call(const char* name, json args = json::object()) {
        const auto* entry = commands_.find(name);
        EXPECT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->registered_by, velto::dispatch::Family::Window) << name;
        return entry->call(args, *context_);
    }

    GtkWindow* panel() const { return shell_->window(windows::kRecordingPanelLabel); }
    GtkWindow* countdown() const { return shell_->window(windows::kCountdownLabel); }

    // Waits, with a deadline, until the X server has `window` at `where` (its size too when
    // `with_size`).
    bool settles_at(const TargetWindow& probe, GtkWindow* window, WindowRect where, bool with_size,
                    std::chrono::milliseconds deadline, WindowRect* seen) {
        return run_until(
            [&] {
                *seen = probe.on_screen(window);
                return seen->left == where.left && seen->top == where.top &&
                       (!with_size || (seen->width == where.width && seen->height == where.height));
            },
            deadline);
    }

    const Reply ok_{nullptr};
    velto::test::TempDir data_;
    std::unique_ptr<shell::Shell> shell_;
    velto::test::TestContext fakes_;
    std::optional<velto::dispatch::CommandContext> context_;
    velto::dispatch::CommandSet commands_;
    windows::MonitorInfo monitor_;
};

TEST_F(RecordingWindows, PanelOpensInTheTargetsTopRightCornerAndFollowsItsMoves) {
    TargetWindow target(100, 50, 1000, 600);
    ASSERT_EQ(call("open_recording_panel", {{"hwnd", target.handle()}}), ok_);
    GtkWindow* window = panel();
    ASSERT_NE(window, nullptr);

    // 12 px in from the top and right edges: 100 + 1000 - 280 - 12, 50 + 12.
    WindowRect seen;
    EXPECT_TRUE(settles_at(target, window, {808, 62, 280, 360}, true, 5s, &seen)) << show(seen);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
    EXPECT_STREQ(gtk_window_get_title(window), "Velto Recording");
    EXPECT_TRUE(std::string(webkit_web_view_get_uri(shell_->view(windows::kRecordingPanelLabel)))
                    .ends_with("/index.html?recordingPanel=1"));
    EXPECT_FALSE(gtk_window_get_decorated(window));
    EXPECT_FALSE(gtk_window_get_resizable(window));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(window));
    EXPECT_TRUE(gtk_window_get_skip_pager_hint(window));
    EXPECT_FALSE(gtk_window_get_focus_on_map(window));
    EXPECT_FALSE(target.takes_input(window));
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window)))) {
        EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(window)), rgba);
    }
    GdkRGBA background{1, 1, 1, 1};
    webkit_web_view_get_background_color(shell_->view(windows::kRecordingPanelLabel), &background);
    EXPECT_EQ(background.alpha, 0.0);

    // The target moves: the panel follows it (within two of the follower's periods on an idle
    // machine; the deadline leaves room for a loaded one under the sanitizers).
    target.move(300, 200);
    EXPECT_TRUE(settles_at(target, window, {1008, 212, 280, 360}, false, 5s, &seen)) << show(seen);
    target.move(0, 0);
    EXPECT_TRUE(settles_at(target, window, {708, 12, 280, 360}, false, 5s, &seen)) << show(seen);

    // Opened again while it exists: the same window, placed again, and still one follower.
    ASSERT_EQ(call("open_recording_panel", {{"hwnd", target.handle()}}), ok_);
    EXPECT_EQ(panel(), window);
    EXPECT_EQ(windows::panel_followers(), 1);
}

TEST_F(RecordingWindows, PanelStaysPutWhileItsTargetIsIconifiedAndFollowsItOnceRestored) {
    TargetWindow target(100, 50, 1000, 600);
    ASSERT_EQ(call("open_recording_panel", {{"hwnd", target.handle()}}), ok_);
    GtkWindow* window = panel();
    WindowRect seen;
    ASSERT_TRUE(settles_at(target, window, {808, 62, 280, 360}, false, 5s, &seen)) << show(seen);

    target.set_iconic(true);
    target.move(400, 300);
    // Several periods pass without the panel going after the iconified window.
    EXPECT_FALSE(settles_at(target, window, {1108, 312, 280, 360}, false, 600ms, &seen));
    EXPECT_EQ(show(target.on_screen(window)), show({808, 62, 280, 360}));

    target.set_iconic(false);
    EXPECT_TRUE(settles_at(target, window, {1108, 312, 280, 360}, false, 5s, &seen)) << show(seen);

    // A target that is closed leaves the panel where it was; the follower keeps running.
    target.destroy();
    EXPECT_FALSE(settles_at(target, window, {0, 0, 280, 360}, false, 400ms, &seen));
    EXPECT_EQ(show(target.on_screen(window)), show({1108, 312, 280, 360}));
    EXPECT_EQ(windows::panel_followers(), 1);

    // Closed at once, and its follower ends after it; closing again is no failure.
    EXPECT_EQ(call("close_recording_panel"), ok_);
    EXPECT_EQ(panel(), nullptr);
    EXPECT_TRUE(run_until([] { return windows::panel_followers() == 0; }, 5s));
    EXPECT_EQ(call("close_recording_panel"), ok_);
}

TEST_F(RecordingWindows, WithoutAUsableTargetBothWindowsUseThePrimaryMonitor) {
    TargetWindow probe(10, 10, 50, 50);
    // Destroyed with its connection left open: the server hands a closed connection's ids to
    // the next client that connects, which could then name a live window.
    TargetWindow gone(0, 0, 20, 20);
    const std::string closed = gone.handle();
    gone.destroy();
    const WindowRect screen{monitor_.x, monitor_.y, monitor_.width, monitor_.height};
    const WindowRect corner{monitor_.x + monitor_.width - 280 - 12, monitor_.y + 12, 280, 360};
    for (const json& hwnd : {json(), json(""), json("0x0"), json("0xZZ"), json(closed)}) {
        SCOPED_TRACE(hwnd.dump());
        json args = json::object();
        if (!hwnd.is_null()) args["hwnd"] = hwnd;
        ASSERT_EQ(call("open_recording_panel", args), ok_);
        WindowRect seen;
        EXPECT_TRUE(settles_at(probe, panel(), corner, false, 5s, &seen)) << show(seen);
        ASSERT_EQ(call("open_recording_countdown", args), ok_);
        ASSERT_EQ(call("show_recording_countdown"), ok_);
        EXPECT_TRUE(settles_at(probe, countdown(), screen, true, 5s, &seen)) << show(seen);
        ASSERT_EQ(call("close_recording_panel"), ok_);
        ASSERT_EQ(call("close_recording_countdown"), ok_);
    }
    // A doubled prefix and the upper-case one still name the window.
    for (const std::string& hwnd : {"0x" + probe.handle(), "0X" + probe.handle().substr(2)}) {
        SCOPED_TRACE(hwnd);
        ASSERT_EQ(call("open_recording_countdown", {{"hwnd", hwnd}}), ok_);
        ASSERT_EQ(call("show_recording_countdown"), ok_);
        WindowRect seen;
        EXPECT_TRUE(settles_at(probe, countdown(), {10, 10, 50, 50}, true, 5s, &seen)) << show(seen);
        ASSERT_EQ(call("close_recording_countdown"), ok_);
    }
}

TEST_F(RecordingWindows, CountdownCoversItsTargetAndLetsClicksThroughToIt) {
    // A page of the program's own, to hear the countdown's events.
    shell::WindowSpec main = windows::main_window_spec();
    main.visible = false;
    ASSERT_TRUE(shell_->create_window(main));
    ASSERT_TRUE(velto::test::wait_loaded(shell_->view("main")));
    ASSERT_TRUE(call_js(shell_->view("main"), R"JS(
        window.__ready = 0;
        window.__VELTO__.setEventSink((name) => { if (name === 'recording-countdown-ready') window.__ready++; });
        return true;)JS")
                    .json);
    auto ready_events = [&] {
        auto r = call_js(shell_->view("main"), "return window.__ready;");
        return r.json ? std::stoi(*r.json) : -1;
    };

    EXPECT_EQ(call("show_recording_countdown"),
              Reply(std::unexpected(nlohmann::ordered_json("Countdown window is not open"))));
    EXPECT_EQ(call("close_recording_countdown"), ok_);  // nothing to close: no failure

    TargetWindow target(150, 120, 700, 500);
    ASSERT_EQ(call("open_recording_countdown", {{"hwnd", target.handle()}}), ok_);
    GtkWindow* window = countdown();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(window)));  // hidden until shown
    EXPECT_STREQ(gtk_window_get_title(window), "Velto Countdown");
    EXPECT_TRUE(
        std::string(webkit_web_view_get_uri(shell_->view(windows::kCountdownLabel))).ends_with("/index.html?countdown=1"));
    EXPECT_FALSE(gtk_window_get_accept_focus(window));

    ASSERT_EQ(call("show_recording_countdown"), ok_);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
    WindowRect seen;
    ASSERT_TRUE(settles_at(target, window, {150, 120, 700, 500}, true, 5s, &seen)) << show(seen);
    EXPECT_FALSE(target.takes_input(window));
    ASSERT_TRUE(target.stacked_below(window));  // the click below lands on the countdown's area

    target.click_at(400, 300);
    EXPECT_TRUE(run_until([&] { return target.button_pressed_at(400, 300); }, 5s));

    // Opened again while it exists: placed again (here on the monitor, without a target) and
    // the page told it is ready; the first open said nothing.
    ASSERT_EQ(call("open_recording_countdown"), ok_);
    EXPECT_EQ(countdown(), window);
    EXPECT_TRUE(settles_at(target, window, {monitor_.x, monitor_.y, monitor_.width, monitor_.height}, true, 5s, &seen))
        << show(seen);
    EXPECT_TRUE(run_until([&] { return ready_events() == 1; }, 5s)) << ready_events();

    EXPECT_EQ(call("close_recording_countdown"), ok_);
    EXPECT_EQ(countdown(), nullptr);
    EXPECT_EQ(call("show_recording_countdown"),
              Reply(std::unexpected(nlohmann::ordered_json("Countdown window is not open"))));
}

}  // namespace
