// Start-up against a real display: the set-up step, the hand-off from a later start and the
// main window's commands.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "app/startup/app_context.hpp"
#include "app/startup/setup.hpp"
#include "app/startup/wiring.hpp"
#include "app/windows/tray_menu.hpp"
#include "app/windows/window_commands.hpp"
#include "app/windows/windows.hpp"
#include "command_context.hpp"
#include "dispatch/registry.hpp"
#include "fixture_shell.hpp"
#include "platform/fake/fake_tray.hpp"
#include "x11_support.hpp"

namespace {

using namespace velto::app;
using nlohmann::json;
using velto::test::call_js;
using velto::test::run_until;
using velto::test::wait_loaded;
using velto::test::X11Session;

// Each test gets its own shell over a fresh temporary folder and the fixture assets, with the
// context's windows created and the main page loaded. The set-up step is not part of this: a test
// that needs it calls setup_app itself and then sets set_up_.
class StartupX11 : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the shell is built, because the first call starts the private display
        // and initialises GTK on it. Later tests get the same session back.
        X11Session::get();
        shell_ = std::make_unique<shell::Shell>(fixture_shell_options(data_.path()));
        context_ = startup::app_context(assets::fixture_assets());
        for (const auto& spec : context_.windows) ASSERT_TRUE(shell_->create_window(spec));
        // The tests run scripts that use window.__VELTO__ straight away, so the page has to be
        // there first. The ASSERTs in here keep the test body from running when a step fails.
        ASSERT_TRUE(wait_loaded(shell_->view("main")));
    }
    void TearDown() override {
        // The overlay thread holds the shell until it created the window.
        if (set_up_) run_until([&] { return shell_->window("macro-overlay") != nullptr; });
        // Members are destroyed in reverse order, so without this line context_ would go before
        // the shell. Reset here, the shell ends while both context_ and the data folder still
        // exist.
        shell_.reset();
    }

    // Needs a living main window: for a null one GTK logs a critical message and answers FALSE,
    // which would read as hidden.
    bool main_visible() { return gtk_widget_get_visible(GTK_WIDGET(shell_->window("main"))); }

    velto::test::TempDir data_;
    std::unique_ptr<shell::Shell> shell_;
    startup::AppContext context_;
    // True once setup_app has run, which means an overlay is on its way. A test that never called
    // it would otherwise spend run_until's whole 20 seconds in TearDown, waiting for a window
    // nobody creates.
    bool set_up_ = false;
};

TEST_F(StartupX11, SetupStartsHiddenSetsTheIconAndCreatesTheOverlayHidden) {
    velto::core::PendingDesktopLaunch pending;
    startup::SetupInputs inputs;
    // The first entry is the program's path, as in argv; the flag after it is what keeps the main
    // window hidden.
    inputs.args = {"/usr/bin/velto", "--minimized"};
    inputs.pending = &pending;
    inputs.context = &context_;
    startup::setup_app(*shell_, inputs);
    // Recorded before the first ASSERT below: a failing ASSERT leaves the test body, but TearDown
    // still runs and has to know that the overlay thread is at work.
    set_up_ = true;

    EXPECT_FALSE(main_visible());
    EXPECT_NE(gtk_window_get_icon(shell_->window("main")), nullptr);
    EXPECT_TRUE(std::filesystem::exists(data_ / "logs" / "velto.log"));

    // The overlay is made after setup_app has returned, so the main loop has to turn until the
    // window appears.
    ASSERT_TRUE(run_until([&] { return shell_->window("macro-overlay") != nullptr; }));
    GtkWindow* overlay = shell_->window("macro-overlay");
    EXPECT_STREQ(gtk_window_get_title(overlay), "Velto Overlay");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(overlay)));
    // Realized but not visible: its GDK window exists already, yet nothing is on the screen.
    EXPECT_TRUE(gtk_widget_get_realized(GTK_WIDGET(overlay)));
    // This flag is kept apart from GTK's own visibility and is reached without a shell, so both
    // are checked.
    EXPECT_FALSE(windows::overlay_visible().load());
    EXPECT_FALSE(gtk_window_get_decorated(overlay));
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(overlay));
}

// What macros typed ends up in the data folder: it, the log and WebKit's folder are the
// user's alone, a folder an earlier version left open included.
TEST_F(StartupX11, TheDataFolderItsLogAndWebKitsFolderAreTheUsersAlone) {
    // lstat looks at the entry itself, not at what a symbolic link points to. The mask keeps the
    // permission, set-id and sticky bits; the value for a failed call, 01000000, lies outside that
    // mask, so a missing file cannot equal an expected mode.
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000u;
    };
    // Opened to group and others on purpose, so that the 0700 expected below can only come from
    // the set-up step tightening a folder that already existed.
    ASSERT_EQ(::chmod(data_.path().c_str(), 0755), 0);
    startup::SetupInputs inputs;
    inputs.context = &context_;
    startup::setup_app(*shell_, inputs);
    set_up_ = true;
    EXPECT_EQ(mode(data_.path()), 0700u);
    EXPECT_EQ(mode(data_ / "logs"), 0700u);
    EXPECT_EQ(mode(data_ / "logs" / "velto.log"), 0600u);
    EXPECT_EQ(mode(data_ / "webview"), 0700u);
}

// Covers both outcomes of a later start: one that names a macro becomes an event for the page and
// leaves the window alone, one without a macro shows the main window.
TEST_F(StartupX11, SecondStartHandsTheLaunchToThePageOrShowsTheMainWindow) {
    // Hidden first, since a window that was already visible could not tell the two outcomes apart.
    gtk_widget_hide(GTK_WIDGET(shell_->window("main")));
    WebKitWebView* view = shell_->view("main");
    // The sink keeps only the launch event, so other events sent to the page cannot disturb the
    // count of one awaited below.
    auto sink = call_js(view, R"JS(
        window.__got = [];
        window.__VELTO__.setEventSink((name, payload) => {
            if (name === 'desktop-macro-launch-requested') window.__got.push([name, payload]);
        });
        return true;)JS");
    ASSERT_TRUE(sink.json) << sink.error;

    // The id is passed with spaces around it and is expected as plain "m-1", so this also checks
    // the trimming. The --show-overlay flag turns up as showOverlay in the payload.
    startup::on_second_instance(*shell_, {"/usr/bin/velto", "--show-overlay", "--run-macro", "  m-1  "}, "/tmp");
    json got;
    // The event reaches the page some time after the call, so the page is asked repeatedly. A
    // failed script call leaves got as a JSON null, whose size is 0, and the polling simply goes
    // on.
    ASSERT_TRUE(run_until([&] {
        auto r = call_js(view, "return window.__got;");
        got = r.json ? json::parse(*r.json) : json();
        return got.size() == 1;
    }));
    EXPECT_EQ(got[0], json::array({"desktop-macro-launch-requested", {{"macroId", "m-1"}, {"showOverlay", true}}}));
    EXPECT_FALSE(main_visible());  // the page decides what to show

    // Even with --minimized a second start brings the window up: the flag hides it only when the
    // set-up step reads it.
    startup::on_second_instance(*shell_, {"/usr/bin/velto", "--minimized"}, "/tmp");
    EXPECT_TRUE(main_visible());
}

TEST_F(StartupX11, MainWindowCommands) {
    velto::dispatch::CommandSet commands;
    windows::register_window_commands(commands, *shell_);
    windows::register_app_lifecycle_commands(commands);
    // The set also lists commands that neither call above registered; they have no registered_by
    // and are skipped. For the others, the family that registered them must be the one their spec
    // names.
    for (const auto& entry : commands.entries()) {
        if (!entry.registered_by) continue;
        EXPECT_EQ(*entry.registered_by, entry.spec->family) << entry.name();
    }
    EXPECT_EQ(commands.find("quit_velto")->registered_by, velto::dispatch::Family::AppLifecycle);
    // Only the shell is real here; the other parts of the command context come from the test's
    // fakes.
    velto::test::TestContext fakes;
    velto::dispatch::CommandContext ctx{*shell_,         fakes.executions,     fakes.pending_launch,
                                        fakes.shortcuts, fakes.pending_update, fakes.platform.platform,
                                        fakes.catalogue, fakes.database};
    // Runs the command directly on the test's own thread, past any dispatcher. That thread is the
    // one GTK runs on, which is why the lane is checked to be Ui.
    auto call = [&](const char* name) {
        const auto* entry = commands.find(name);
        EXPECT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->lane(), velto::dispatch::Lane::Ui) << name;
        EXPECT_EQ(entry->registered_by, velto::dispatch::Family::Window) << name;
        return entry->call(json::object(), ctx);
    };

    // The answer is the state asked for, even before any window manager confirms it.
    EXPECT_EQ(call("toggle_main_window_maximized"), velto::dispatch::Reply(true));
    // The test does not turn the main loop between the two calls, so this false shows that the
    // second request builds on the first one and not on a state confirmed by the display.
    EXPECT_EQ(call("toggle_main_window_maximized"), velto::dispatch::Reply(false));
    // No tray icon was built: kept in the background, the window is minimised, not hidden
    // (without a window manager here, it simply stays).
    EXPECT_EQ(call("is_tray_available"), velto::dispatch::Reply(false));
    EXPECT_EQ(call("hide_main_window"), velto::dispatch::Reply(nullptr));
    EXPECT_TRUE(main_visible());
    // With a tray icon that a host shows, it is hidden; once the host is gone, minimised again.
    velto::platform::fake::FakeTrayHost host;
    // The factory puts the fake host in the place of a real tray, so the test can decide whether a
    // host is present.
    ASSERT_TRUE(windows::setup_tray(*shell_, context_.default_icon, host.factory()));
    EXPECT_EQ(call("is_tray_available"), velto::dispatch::Reply(true));
    EXPECT_EQ(call("hide_main_window"), velto::dispatch::Reply(nullptr));
    EXPECT_FALSE(main_visible());
    // Shown again so that the next hide starts from a visible window; otherwise the check after
    // the host has gone would prove nothing.
    EXPECT_EQ(call("show_main_window"), velto::dispatch::Reply(nullptr));
    EXPECT_TRUE(main_visible());
    // The tray object stays, only its host goes. The answer has to change with it, or hiding would
    // leave the user with no way back to the window.
    host.set_host_present(false);
    EXPECT_EQ(call("is_tray_available"), velto::dispatch::Reply(false));
    EXPECT_EQ(call("hide_main_window"), velto::dispatch::Reply(nullptr));
    EXPECT_TRUE(main_visible());
    EXPECT_EQ(call("minimize_main_window"), velto::dispatch::Reply(nullptr));
    EXPECT_EQ(call("start_main_window_dragging"), velto::dispatch::Reply(nullptr));  // no button held: nothing

    // No close handlers in the page: the close request closes the window.
    EXPECT_EQ(call("request_main_window_close"), velto::dispatch::Reply(nullptr));
    // The command answers before the window is gone; closing needs further turns of the main loop.
    ASSERT_TRUE(run_until([&] { return shell_->window("main") == nullptr; }));
    for (const char* name : {"hide_main_window", "minimize_main_window", "toggle_main_window_maximized",
                             "start_main_window_dragging", "request_main_window_close"})
        EXPECT_EQ(call(name), velto::dispatch::Reply(std::unexpected(nlohmann::ordered_json("Main window not found"))))
            << name;
    // Left out of the list above because it answers success even with no main window.
    EXPECT_EQ(call("show_main_window"), velto::dispatch::Reply(nullptr));
}

TEST_F(StartupX11, OverlayCommandsShowHideToggleAndPlaceIt) {
    velto::dispatch::CommandSet commands;
    windows::register_window_commands(commands, *shell_);
    velto::test::TestContext fakes;
    velto::dispatch::CommandContext ctx{*shell_,         fakes.executions,     fakes.pending_launch,
                                        fakes.shortcuts, fakes.pending_update, fakes.platform.platform,
                                        fakes.catalogue, fakes.database};
    // Like the helper in the previous test, but with arguments, which default to an empty object,
    // and without the check of the lane.
    auto call = [&](const char* name, json args = json::object()) {
        const auto* entry = commands.find(name);
        EXPECT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->registered_by, velto::dispatch::Family::Window) << name;
        return entry->call(args, ctx);
    };
    // The count arrives as JSON text, such as "3". A failed call gives -1, which no expected count
    // can equal.
    auto overlay_shown_events = [&] {
        auto r = call_js(shell_->view("main"), "return window.__shown;");
        return r.json ? std::stoi(*r.json) : -1;
    };
    ASSERT_TRUE(call_js(shell_->view("main"), R"JS(
        window.__shown = 0;
        window.__VELTO__.setEventSink((name) => { if (name === 'macro-overlay-shown') window.__shown++; });
        return true;)JS")
                    .json);
    const velto::dispatch::Reply null_reply(nullptr);

    // Before the overlay exists: hiding is no failure, the toggle creates and shows it.
    ASSERT_EQ(shell_->window("macro-overlay"), nullptr);
    EXPECT_EQ(call("hide_macro_overlay"), null_reply);
    EXPECT_EQ(shell_->window("macro-overlay"), nullptr);
    EXPECT_EQ(call("is_macro_overlay_visible"), velto::dispatch::Reply(false));
    // The toggle answers with the new state, so true means shown. The window is there as soon as
    // the call returns, with no waiting.
    EXPECT_EQ(call("toggle_macro_overlay"), velto::dispatch::Reply(true));
    GtkWindow* overlay = shell_->window("macro-overlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(overlay)));
    EXPECT_EQ(call("is_macro_overlay_visible"), velto::dispatch::Reply(true));
    EXPECT_EQ(call("toggle_macro_overlay"), velto::dispatch::Reply(false));
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(overlay)));
    EXPECT_EQ(call("is_macro_overlay_visible"), velto::dispatch::Reply(false));

    // Shown without the focus: mapped with a user time of 0, kept above; shown again later
    // it is the same window.
    EXPECT_EQ(call("show_macro_overlay", {{"focus", false}}), null_reply);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(overlay)));
    EXPECT_FALSE(gtk_window_get_focus_on_map(overlay));
    EXPECT_EQ(call("is_macro_overlay_visible"), velto::dispatch::Reply(true));
    EXPECT_EQ(call("hide_macro_overlay"), null_reply);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(overlay)));
    EXPECT_EQ(call("is_macro_overlay_visible"), velto::dispatch::Reply(false));
    EXPECT_EQ(call("show_macro_overlay"), null_reply);  // focus left out: focused
    EXPECT_TRUE(gtk_window_get_focus_on_map(overlay));
    EXPECT_EQ(shell_->window("macro-overlay"), overlay);
    // Three shows so far: the first toggle, the show without focus and the show with the focus
    // left out. The hides add nothing. The events reach the page later than the replies, hence the
    // polling.
    EXPECT_TRUE(run_until([&] { return overlay_shown_events() == 3; })) << overlay_shown_events();

    // Placed in the corner its setting names, on the 1280 x 800 test screen (no window
    // manager: the position asked for is the one taken).
    GdkRectangle area{};
    gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
    // With the monitor at 0, 0 and 1280 x 800, bottomLeft gives x 24 and y 800 - 340 - 24 = 436.
    // "TopLeft" with a capital T is not taken for topLeft and lands at the top right, x 1280 - 300
    // - 24 = 956 and y 24. Being last, topLeft has to move the window back from there.
    for (const auto& [position, x, y] : std::vector<std::tuple<std::string, int, int>>{
             {"bottomLeft", area.x + 24, area.y + area.height - 340 - 24},
             {"TopLeft", area.x + area.width - 300 - 24, area.y + 24},
             {"topLeft", area.x + 24, area.y + 24},
         }) {
        EXPECT_EQ(call("set_macro_overlay_position", {{"position", position}}), null_reply) << position;
        int at_x = -1, at_y = -1;
        // GTK learns the new position from a later event of the display, so it is read again on
        // each turn until it matches.
        EXPECT_TRUE(run_until([&] {
            gtk_window_get_position(overlay, &at_x, &at_y);
            return at_x == x && at_y == y;
        })) << position
            << ": (" << at_x << ", " << at_y << ")";
    }
    EXPECT_EQ(call("hide_macro_overlay"), null_reply);
}

TEST_F(StartupX11, TrayOpensTheMainWindowTogglesTheOverlayAndAsksThePageToQuit) {
    velto::platform::fake::FakeTrayHost host;
    ASSERT_TRUE(windows::setup_tray(*shell_, context_.default_icon, host.factory()));
    auto* tray = host.last();
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(tray->options().icon);
    EXPECT_EQ(tray->options().icon->pixels, context_.default_icon);

    // The item is addressed by its id. Its effect is there when click returns, and the first click
    // also creates the overlay.
    tray->click("toggle-overlay");
    ASSERT_NE(shell_->window("macro-overlay"), nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(shell_->window("macro-overlay"))));
    EXPECT_TRUE(windows::overlay_visible().load());
    tray->click("toggle-overlay");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(shell_->window("macro-overlay"))));
    EXPECT_FALSE(windows::overlay_visible().load());

    gtk_widget_hide(GTK_WIDGET(shell_->window("main")));
    tray->activate_secondary();
    EXPECT_TRUE(main_visible());

    WebKitWebView* view = shell_->view("main");
    ASSERT_TRUE(call_js(view, R"JS(
        window.__got = [];
        window.__VELTO__.setEventSink((name) => { if (name === 'velto-quit-requested') window.__got.push(name); });
        return true;)JS")
                    .json);
    // The tray only raises the event; the check is that the page receives it.
    tray->click("quit");
    // A failed call leaves json empty, which does not equal "1", so the polling continues.
    EXPECT_TRUE(run_until([&] { return call_js(view, "return window.__got.length;").json == std::string("1"); }));

    // A second host that refuses the icon: setup_tray has to hand back the host's own message
    // unchanged.
    velto::platform::fake::FakeTrayHost refusing;
    refusing.refuse_with("no tray here");
    auto refused = windows::setup_tray(*shell_, context_.default_icon, refusing.factory());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no tray here");
}

// The page's store operations are served off the UI thread: while the store thread is held
// up (a slow disk), the windows still answer, and the store's answer comes once it is free.
TEST_F(StartupX11, StoreFilesAreServedOffTheUiThread) {
    services::KvStoreRegistry stores(data_.path());
    startup::route_plugins(*shell_, stores);
    std::mutex gate_mutex;
    std::condition_variable gate_cv;
    bool open = false;
    // The callback runs on the store thread, so blocking in it holds up whatever is posted later,
    // the page's set included. It uses a file of its own to leave prefs.json untouched.
    stores.post("load", {{"path", "held.json"}}, [&](velto::dispatch::Reply) {
        std::unique_lock wait(gate_mutex);
        // The time limit lets the store thread go on even if the gate is never opened. The
        // predicate covers spurious wake-ups and a notification sent before the wait began.
        gate_cv.wait_for(wait, std::chrono::seconds(20), [&] { return open; });
    });
    WebKitWebView* view = shell_->view("main");
    // Asked first, answered last: the store waits for its thread while the shell answers.
    auto started = call_js(view, R"JS(
        const v = window.__VELTO__;
        window.__order = [];
        v.invoke('plugin:store|set', { path: 'prefs.json', key: 'theme', value: 'dark' })
            .then(() => window.__order.push('set'), (e) => window.__order.push('failed: ' + e));
        window.__order.push(await v.invoke('plugin:app|name'));
        return window.__order;)JS");
    ASSERT_TRUE(started.json) << started.error;
    // Only the name has been answered; "set" would be in the list too if its operation had got
    // past the gate.
    EXPECT_EQ(json::parse(*started.json), json::array({"Velto"}));

    {
        // The flag changes under the mutex so that the waiter cannot miss it between testing it
        // and going to sleep. The block ends before the notification, so the woken thread finds
        // the mutex free.
        std::lock_guard lock(gate_mutex);
        open = true;
    }
    gate_cv.notify_all();
    json order;
    ASSERT_TRUE(run_until([&] {
        auto r = call_js(view, "return window.__order;");
        order = r.json ? json::parse(*r.json) : json();
        return order.size() == 2;
    }));
    EXPECT_EQ(order, json::array({"Velto", "set"}));
    // The save is awaited before the get, so the file is complete by the time call_js returns and
    // can be read from disk below.
    auto saved_and_read = call_js(view, R"JS(
        const v = window.__VELTO__;
        await v.invoke('plugin:store|save', { path: 'prefs.json' });
        return await v.invoke('plugin:store|get', { path: 'prefs.json', key: 'theme' });)JS");
    EXPECT_EQ(saved_and_read.json, std::string("\"dark\"")) << saved_and_read.error;
    std::ifstream saved(data_ / "prefs.json");
    EXPECT_EQ(json::parse(saved), json({{"theme", "dark"}}));
    EXPECT_TRUE(stores.drain(std::chrono::seconds(10)));
}

}  // namespace
