// The shell against a real X display and web engine: windows, the page bridge, events and
// the close flow.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/bridge/channel_frames.hpp"
#include "app/shell/shell.hpp"
#include "app/windows/windows.hpp"
#include "core/version.hpp"
#include "fixture_shell.hpp"
#include "x11_support.hpp"

namespace {

using namespace velto::app;
using nlohmann::json;
using nlohmann::ordered_json;
using velto::test::call_js;
using velto::test::run_until;
using velto::test::wait_loaded;
using velto::test::X11Session;

// Runs one shell per test on the shared X session, with a command handler standing in for the real
// commands. open_main creates the main window and waits for its page, js runs a script in that
// page and gives back its result, and TearDown ends the answering threads before the shell. Tests
// that answer from a thread of their own add it to threads_ under mutex_, so that TearDown joins
// it too.
class ShellX11 : public ::testing::Test {
protected:
    void SetUp() override {
        X11Session::get();
        auto options = fixture_shell_options(data_.path());
        options.page_module_dir = VELTO_PAGE_MODULE_DIR;  // as beside the executable
        shell_ = std::make_unique<shell::Shell>(std::move(options));
        // The return value says whether the command was taken: false makes the page's call fail
        // with "Command nope not found". A taken command answers through reply, either later from
        // a thread (echo) or before the handler returns (fails).
        shell_->set_command_handler([this](std::string_view name, json args,
                                           std::function<void(velto::dispatch::Reply)> reply,
                                           velto::app::shell::StreamedRespond) {
            if (name == "echo") {
                // Answer from another thread, as the command lanes do.
                std::lock_guard lock(mutex_);
                // The thread holds its own copies of args and reply, as the handler has returned
                // by the time it runs. The text is parsed again because the arguments come as json
                // and the reply wants an ordered_json; the members keep the sorted order that json
                // gave them.
                threads_.emplace_back([args, reply] { reply(ordered_json::parse(args.dump())); });
                return true;
            }
            if (name == "fails") {
                // An unexpected reply rejects the page's promise with this object itself, not with
                // a text made from it.
                reply(std::unexpected(ordered_json{{"category", "unknown"}, {"message", "it failed"}}));
                return true;
            }
            return false;
        });
    }
    // The threads are joined while the shell still exists, since their replies go into it. The
    // join happens with mutex_ held, so a thread put in threads_ must not lock mutex_ itself, or
    // the teardown would never end.
    void TearDown() override {
        std::lock_guard lock(mutex_);
        for (auto& t : threads_) t.join();
        shell_.reset();
    }

    // A failed creation or load is recorded and the helper goes on, because gtest's ASSERT macros
    // can't be used in a function that returns a value. The view belongs to the shell and is good
    // only while its window is open.
    WebKitWebView* open_main() {
        auto created = shell_->create_window(windows::main_window_spec());
        EXPECT_TRUE(created) << (created ? "" : created.error());
        WebKitWebView* view = shell_->view("main");
        EXPECT_TRUE(wait_loaded(view));
        return view;
    }

    // The body may use await and hands its result over with return. A script that fails marks the
    // test as failed and gives a null json, so polls that expect errors for a while call call_js
    // directly instead.
    json js(WebKitWebView* view, const std::string& body) {
        auto r = call_js(view, body);
        EXPECT_TRUE(r.json) << r.error;
        return r.json ? json::parse(*r.json) : json();
    }

    // Declared before shell_, so the folder is still there when the shell is destroyed.
    velto::test::TempDir data_;
    std::unique_ptr<shell::Shell> shell_;
    // Guards threads_, which the command handler, the store route and TearDown use.
    std::mutex mutex_;
    std::vector<std::thread> threads_;
};

TEST_F(ShellX11, MainWindowIsAnUndecoratedVeltoWindowOf800By600) {
    open_main();
    GtkWindow* window = shell_->window("main");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(shell_->labels(), std::vector<std::string>{"main"});
    EXPECT_STREQ(gtk_window_get_title(window), "Velto");
    EXPECT_FALSE(gtk_window_get_decorated(window));
    EXPECT_TRUE(gtk_window_get_resizable(window));
    // The size is read only once the window is mapped, when it has the size it is really shown
    // with.
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_STREQ(webkit_web_view_get_uri(shell_->view("main")), "velto://localhost/");
}

// A view drawn without acceleration that is shown before it is told to load now and then
// waits half a second before it starts: a window's page is asked for before it is shown.
TEST_F(ShellX11, AWindowsPageIsAskedForBeforeTheWindowIsShown) {
    // Filled in by the hook below through its data pointer. `shown` tells a view shown with no
    // address from a hook that never met a view at all.
    struct Seen {
        bool shown = false;
        std::string uri;
    } seen;
    const guint show = g_signal_lookup("show", GTK_TYPE_WIDGET);
    // An emission hook sees the signal from every widget in the process, so it is in place before
    // the shell has made the window, which no handler connected to a single widget could manage.
    // The lambda captures nothing, as GLib takes a plain function pointer.
    const gulong hook = g_signal_add_emission_hook(
        show, 0,
        +[](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
            auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
            // Returning TRUE keeps the hook installed. FALSE would remove it at the first widget
            // that is not a window, before the one the test waits for.
            if (!GTK_IS_WINDOW(widget)) return TRUE;
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
            if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) return TRUE;
            auto* seen = static_cast<Seen*>(data);
            // The address is read at the moment of showing: if the load were asked for later, it
            // would be null here and be kept as an empty text.
            const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(child));
            seen->shown = true;
            seen->uri = uri ? uri : "";
            return TRUE;
        },
        &seen, nullptr);
    open_main();
    // The hook holds a pointer to the local `seen`, so it has to go before the test returns.
    g_signal_remove_emission_hook(show, hook);
    // Without this check a hook that never ran would show up only as a wrong address.
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.uri, "velto://localhost/");
}

TEST_F(ShellX11, PageCommandsMakeTheRoundTripThroughTheView) {
    // Store files and dialogs are served by their own modules; the shell only routes to them,
    // on the UI thread, and the store answers from elsewhere once its file work is done.
    std::vector<std::string> routed;
    // The routes capture locals by reference, which holds because the page makes its calls while
    // js below is still waiting. Each call leaves one line in `routed` with what the route was
    // given, so a single comparison at the end covers the arguments, the caller, the thread and
    // the order.
    shell_->set_plugin_route("store", [&](std::string_view op, json args, GtkWindow* caller, shell::Respond reply) {
        routed.push_back("store " + std::string(op) + " " + args.dump() + (caller ? " from a window" : "") +
                         (shell_->is_ui_thread() ? " on the UI thread" : ""));
        std::lock_guard lock(mutex_);
        // The reply is moved into a thread that TearDown joins, and the page's await ends only
        // when that thread has answered.
        threads_.emplace_back([this, reply = std::move(reply)] {
            EXPECT_FALSE(shell_->is_ui_thread());
            reply(ordered_json("stored"));
        });
    });
    // Unlike the store, this route answers before it returns, so both ways of replying are
    // covered.
    shell_->set_plugin_route("dialog", [&](std::string_view op, json, GtkWindow* caller, shell::Respond reply) {
        routed.push_back("dialog " + std::string(op) + (caller == shell_->window("main") ? " over main" : ""));
        reply(true);
    });
    WebKitWebView* view = open_main();
    // Each call is awaited before the next, which fixes the order of `routed`. Calls that must
    // fail put what they threw into `out`; if one of them succeeded, its member would be missing
    // and the comparison below would see null.
    json out = js(view, R"JS(
        const v = window.__VELTO__;
        const out = { label: v.window.label, flatLabel: v.label, app: v.app };
        out.echo = await v.invoke('echo', { a: 1, s: 'caf\u00e9' });
        try { await v.invoke('nope', {}); } catch (e) { out.unknown = e; }
        try { await v.invoke('fails'); } catch (e) { out.fails = e; }
        out.version = await v.invoke('plugin:app|version');
        out.title = await v.invoke('plugin:window|title');
        out.size = await v.invoke('plugin:window|inner_size');
        try { await v.invoke('plugin:window|set_size', {}); } catch (e) { out.acl = e; }
        try { await v.invoke('plugin:menu|new', {}); } catch (e) { out.later = e; }
        try { await v.invoke('plugin:event|emit', { payload: 1 }); } catch (e) { out.noEvent = e; }
        try { await v.invoke('plugin:window|title', { label: 'nowhere' }); } catch (e) { out.noWindow = e; }
        // Straight to the handler: the reply is JSON text, and a message without the
        // transport's key gets no answer but a refusal.
        const post = (m) => window.webkit.messageHandlers.velto.postMessage(m).then(JSON.parse);
        out.malformed = [await post(5), await post('{"cmd":'), await post({ cmd: 'echo' })];
        out.keyless = [await post(JSON.stringify({ cmd: 'echo', args: { a: 1 } })),
                       await post(JSON.stringify({ key: 'guess', cmd: 'plugin:app|version' }))];
        out.store = await v.invoke('plugin:store|get', { path: 'a.json', key: 'k' });
        out.ask = await v.invoke('plugin:dialog|ask', { message: 'Sure?' });
        return out;
    )JS");
    EXPECT_EQ(out["label"], "main");
    EXPECT_EQ(out["flatLabel"], "main");
    EXPECT_EQ(out["app"],
              json({{"name", "Velto"}, {"version", std::string(velto::core::kVersion)}, {"identifier", "com.velto.app"}}));
    // The page sent the letter as a JavaScript escape, and it must come back as the two UTF-8
    // bytes C3 A9.
    EXPECT_EQ(out["echo"], json({{"a", 1}, {"s", "caf\xC3\xA9"}}));
    EXPECT_EQ(out["unknown"], "Command nope not found");
    EXPECT_EQ(out["fails"], json({{"category", "unknown"}, {"message", "it failed"}}));
    EXPECT_EQ(out["version"], std::string(velto::core::kVersion));
    EXPECT_EQ(out["title"], "Velto");
    EXPECT_EQ(out["size"], json({{"width", 800}, {"height", 600}}));
    // Three refusals are kept apart: a window command that pages may not use, a plugin command
    // that is not available yet, and a command that the handler did not take.
    EXPECT_EQ(out["acl"], "Command plugin:window|set_size not allowed by ACL");
    EXPECT_EQ(out["later"], "Command plugin:menu|new is not available yet");
    EXPECT_EQ(out["noEvent"],
              "invalid args `event` for command `plugin:event|emit`: command plugin:event|emit missing required key event");
    // A label in the arguments picks another window than the caller's; the same command without
    // one answered "Velto" above.
    EXPECT_EQ(out["noWindow"], "Window nowhere not found");
    json malformed = {{"ok", false}, {"error", "Malformed bridge message"}};
    // In order: a number, JSON text that breaks off, and an object that was not turned into text.
    EXPECT_EQ(out["malformed"], json::array({malformed, malformed, malformed}));
    json refused = {{"ok", false}, {"error", "The Velto bridge only answers its own pages"}};
    // A missing key and a wrong key get the same answer, also for plugin:app|version, which
    // succeeded when sent through invoke.
    EXPECT_EQ(out["keyless"], json::array({refused, refused}));
    EXPECT_EQ(out["store"], "stored");
    EXPECT_EQ(out["ask"], true);
    // The store's arguments show "key" before "path", though the page wrote them the other way
    // round, because json keeps its members sorted. The whole list is compared, so a call routed
    // twice would fail too.
    EXPECT_EQ(routed, (std::vector<std::string>{R"(store get {"key":"k","path":"a.json"} from a window on the UI thread)",
                                                "dialog ask over main"}));
}

// The module in the web process carries the page's calls to the shell by its own socket;
// a large reply comes back as one box the transport settles.
TEST_F(ShellX11, PageCallsGoByThePageChannel) {
    WebKitWebView* view = open_main();
    ASSERT_NE(shell_->page_channel(), nullptr);
    // The counter is compared as a difference, so calls counted before this point don't matter.
    const std::size_t before = shell_->page_channel()->calls_taken();
    // The rows mix numbers, texts, fractions and nulls: row 0 has n null, row 1 has 0.25. As the
    // echo returns the members sorted, both sides are rebuilt with sorted keys at every level
    // before their texts are compared; a plain JSON.stringify would differ by order alone.
    json out = js(view, R"JS(
        const v = window.__VELTO__;
        const rows = [];
        for (let i = 0; i < 30000; i++) rows.push({ id: i, name: 'row ' + i, kind: 'same', n: i % 7 === 0 ? null : i / 4 });
        const sent = { rows, z: 1, a: 'caf\u00e9' };
        const back = await v.invoke('echo', sent);  // the echo's arguments come with their members sorted
        const sorted = (x) => JSON.stringify(x, (k, val) => val && typeof val === 'object' && !Array.isArray(val)
            ? Object.fromEntries(Object.keys(val).sort().map((m) => [m, val[m]])) : val);
        const small = await v.invoke('echo', { b: 2, a: 1 });
        let failed;
        try { await v.invoke('fails', {}); } catch (e) { failed = e; }
        return { large: sorted(back) === sorted(sent), size: JSON.stringify(back).length,
                 small, failed, channel: typeof window.__veltoChannel };
    )JS");
    EXPECT_EQ(out["large"], true);
    // A row takes at least 43 characters, as in {"id":4,"kind":"same","n":1,"name":"row 4"}, so
    // 30000 rows come to 1290000 or more, above the 1048576 checked here. Fewer or shorter rows
    // could let the reply fall below that size and leave the box untested.
    EXPECT_GT(out["size"].get<std::size_t>(), std::size_t{1} << 20);  // over the size that comes as a box
    EXPECT_EQ(out["small"], json({{"a", 1}, {"b", 2}}));
    EXPECT_EQ(out["failed"], json({{"category", "unknown"}, {"message", "it failed"}}));
    EXPECT_EQ(out["channel"], "undefined");  // taken away from the page's scripts
    // The large echo, the small echo and the failing call: each must have come by the channel, the
    // failing one included.
    EXPECT_EQ(shell_->page_channel()->calls_taken() - before, 3u);
}

// Only a web process handed the token is heard: any other process of the user that finds the
// socket is cut off at its first frame, unanswered.
TEST_F(ShellX11, ThePageChannelHearsNoStranger) {
    open_main();
    ASSERT_NE(shell_->page_channel(), nullptr);
    // ref_sink makes the reference the test's own, whether or not the variant came floating. "&s"
    // copies nothing: name and token point into the variant, so it is released only after the last
    // case has used them.
    GVariant* data = g_variant_ref_sink(shell_->page_channel()->start_data());
    const char* name = nullptr;
    const char* token = nullptr;
    g_variant_get(data, "(&s&s)", &name, &token);
    const std::string call = R"({"key":"","cmd":"echo","args":{}})";
    const auto page = webkit_web_view_get_page_id(shell_->view("main"));
    namespace channel = velto::app::bridge::channel;
    // One connection: the bytes it sends in a single go, and all the bytes it must get back before
    // the shell closes it. An empty `answered` means cut off without a word.
    struct Case {
        const char* what;
        std::string sent;
        std::string answered;  // the reply frame's text, if one comes
    };
    const std::string refused = R"({"ok":false,"error":"The Velto bridge only answers its own pages"})";
    // The cases go one step further each time: a call with no Hello before it, a Hello with a
    // wrong token, then the right token with a page that this connection does not hold. Only the
    // last gets an answer, a Reply frame with the call's own number, 9, so its sender can match
    // it.
    for (const Case& c : {Case{"no token", channel::encode_frame(channel::FrameKind::Call, 1, page, call), ""},
                          Case{"a wrong token",
                               channel::encode_frame(channel::FrameKind::Hello, 0, 0, std::string(32, '0')) +
                                   channel::encode_frame(channel::FrameKind::Call, 1, page, call),
                               ""},
                          // The token, but not the process that holds the page: refused, not run.
                          Case{"another process's page",
                               channel::encode_frame(channel::FrameKind::Hello, 0, 0, token) +
                                   channel::encode_frame(channel::FrameKind::Call, 9, page, call),
                               channel::encode_frame(channel::FrameKind::Reply, 9, 0, refused)}}) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto address = channel::abstract_socket(name);
        ASSERT_TRUE(address);
        ASSERT_EQ(::connect(fd, address->get(), address->size), 0) << c.what;
        // MSG_NOSIGNAL turns a connection already closed by the shell into a failed send;
        // otherwise SIGPIPE would end the whole test program.
        ASSERT_EQ(::send(fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.sent.size()));
        ::shutdown(fd, SHUT_WR);
        const std::size_t before = shell_->page_channel()->calls_taken();
        // The shell closes its end: the read ends, with no reply before it but a refusal.
        std::string received;
        bool ended = false;
        // MSG_DONTWAIT keeps this thread from sleeping in recv, so run_until can go on polling.
        // Zero means the shell closed its end; -1, as when nothing has come yet, just leads to
        // another try. A reply may come in pieces, so they are gathered until the end.
        ASSERT_TRUE(run_until([&] {
            char buffer[256];
            ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
            ended = n == 0;
            return ended;
        })) << c.what;
        EXPECT_EQ(received, c.answered) << c.what;
        // A refused call must not be counted as taken, even when it was answered.
        EXPECT_EQ(shell_->page_channel()->calls_taken(), before) << c.what;
        ::close(fd);
    }
    g_variant_unref(data);
}

TEST_F(ShellX11, EventsWaitForTheSinkThenArriveFromAnyThread) {
    WebKitWebView* view = open_main();
    // Delivered before the page set its sink: kept, then handed over in order.
    shell_->deliver("main", "early", 1);
    // The same name with another payload, so that a swapped order or a merged event would show.
    shell_->deliver("main", "early", 2);
    ASSERT_TRUE(run_until([&] { return !js(view, "return typeof window.__VELTO__.deliver").is_null(); }));
    js(view, R"JS(
        window.__got = [];
        // The window manager's focus changes come as they will.
        window.__VELTO__.setEventSink((name, payload) => name !== 'velto://focus-changed' && window.__got.push([name, payload]));
        return true;
    )JS");
    // The join blocks this thread, so emit has to return true from the other thread without
    // waiting for this one's loop to turn.
    std::thread emitter([this] { EXPECT_TRUE(shell_->emit("from-thread", ordered_json{{"k", "v"}})); });
    emitter.join();
    // No window with this label is open, and emit_to reports that with false.
    EXPECT_FALSE(shell_->emit_to("recording-panel", "nobody", nullptr));
    // An event that the page emits comes back to the page's own sink as well, and so ends the
    // list.
    js(view, "await window.__VELTO__.invoke('plugin:event|emit', { event: 'page-event', payload: [1] }); return 1;");
    // In these nested braces {{"k", "v"}} becomes an object, while {1} becomes an array with one
    // number, the same payload the page sent.
    json expected = json::array({json::array({"early", 1}), json::array({"early", 2}),
                                 json::array({"from-thread", {{"k", "v"}}}), json::array({"page-event", {1}})});
    json got;
    EXPECT_TRUE(run_until([&] {
        got = js(view, "return window.__got;");
        // The poll stops at four events or more and the exact comparison comes after it, so an
        // extra event that has arrived by then fails the test instead of being passed over.
        return got.size() >= expected.size();
    }));
    EXPECT_EQ(got, expected);
}

// An event for a view whose page is not up yet (the window shown, focused …) waits for the
// page, and comes with its members in order.
TEST_F(ShellX11, EventsFromBeforeThePageWaitForIt) {
    auto created = shell_->create_window(windows::main_window_spec());
    ASSERT_TRUE(created) << created.error();
    // Sent straight after the window is made, without waiting for the load as open_main does. "z"
    // stands before "a" on purpose: passing through a sorting json on the way would swap them.
    shell_->deliver("main", "before", ordered_json{{"z", 1}, {"a", "caf\xC3\xA9"}});
    WebKitWebView* view = shell_->view("main");
    ASSERT_TRUE(wait_loaded(view));
    // There is no await between setting the sink and returning, so the kept event must be handed
    // over inside setEventSink itself.
    json got = js(view, R"JS(
        const got = [];
        window.__VELTO__.setEventSink((name, payload) => name !== 'velto://focus-changed' && got.push(name + ' ' + JSON.stringify(payload)));
        return got;
    )JS");
    EXPECT_EQ(got, json::array({"before {\"z\":1,\"a\":\"caf\u00e9\"}"}));
}

TEST_F(ShellX11, CloseWaitsForThePageOnlyWhileItHasHandlers) {
    WebKitWebView* view = open_main();
    js(view, R"JS(
        window.__got = [];
        window.__VELTO__.setEventSink((name) => name !== 'velto://focus-changed' && window.__got.push(name));
        await window.__VELTO__.invoke('plugin:window|set_close_handled', { handled: true });
        return true;
    )JS");
    ASSERT_TRUE(shell_->request_close("main"));
    ASSERT_TRUE(run_until([&] { return js(view, "return window.__got;") == json::array({"velto://close-requested"}); }));
    EXPECT_NE(shell_->window("main"), nullptr);  // held back for the page

    // The view goes away with the window, so the script's own result may never come back.
    (void)call_js(view, "window.__VELTO__.invoke('plugin:window|confirm_close'); return true;");
    // The label no longer has a window once the close is done, so a null here is the sign that it
    // went through.
    EXPECT_TRUE(run_until([&] { return shell_->window("main") == nullptr; }));

    // A window whose page has no close handlers closes at once.
    shell::WindowSpec panel = windows::main_window_spec();
    // The main window's spec under another label. Its page is not waited for and never calls
    // set_close_handled, so request_close needs no confirm_close here.
    panel.label = "recording-panel";
    ASSERT_TRUE(shell_->create_window(panel));
    ASSERT_TRUE(shell_->request_close("recording-panel"));
    EXPECT_TRUE(run_until([&] { return shell_->window("recording-panel") == nullptr; }));
}

TEST_F(ShellX11, ThePagesSchemeSetsTheProcesssDarkThemePreference) {
    // The settings object belongs to the whole process and outlives this test's shell, so the
    // value found at the start is put back at the end.
    GtkSettings* settings = gtk_settings_get_default();
    auto prefers_dark = [&] {
        gboolean dark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
        return dark != FALSE;
    };
    const bool before = prefers_dark();
    WebKitWebView* view = open_main();
    // The start of a script that each call finishes with the theme's name and the closing quote
    // and brackets, such as "dark' });".
    const std::string set = "return await window.__VELTO__.invoke('plugin:app|set_theme', { theme: '";
    EXPECT_EQ(js(view, set + "dark' });"), json(nullptr));
    EXPECT_TRUE(prefers_dark());
    EXPECT_EQ(js(view, set + "dark' });"), json(nullptr));  // again: nothing changes
    EXPECT_TRUE(prefers_dark());
    EXPECT_EQ(js(view, set + "light' });"), json(nullptr));
    EXPECT_FALSE(prefers_dark());

    // An unknown name, no theme at all and a value that is not a text. A call that went through
    // would add 'taken' and fail the comparisons below.
    json refused = js(view, R"JS(
        const out = [];
        for (const args of [{ theme: 'slate' }, {}, { theme: true }]) {
            try { await window.__VELTO__.invoke('plugin:app|set_theme', args); out.push('taken'); }
            catch (e) { out.push(e); }
        }
        return out;
    )JS");
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(refused[0], "Unknown theme \"slate\": light or dark");
    EXPECT_NE(refused[1].get<std::string>().find("missing required key theme"), std::string::npos) << refused[1];
    EXPECT_NE(refused[2].get<std::string>().find("theme"), std::string::npos) << refused[2];
    EXPECT_FALSE(prefers_dark());  // a refused call leaves the preference as it was
    g_object_set(settings, "gtk-application-prefer-dark-theme", before ? TRUE : FALSE, nullptr);
}

TEST_F(ShellX11, ReloadsThePageWhenItsWebProcessEnds) {
    WebKitWebView* view = open_main();
    js(view, "window.__marker = 1; return true;");
    webkit_web_view_terminate_web_process(view);
    // The marker lives only in the old page, so undefined means that a new one has loaded. Until
    // then the script gives false, or fails while no process is there to run it; call_js is used
    // because js would record each of those failures.
    EXPECT_TRUE(run_until([&] {
        auto r = call_js(view, "return window.__marker === undefined && window.__VELTO__.window.label;");
        return r.json == std::string("\"main\"");
    }));
    // The new web process's page is on the page channel: calls and events reach it.
    const std::size_t before = shell_->page_channel()->calls_taken();
    EXPECT_EQ(js(view, "return await window.__VELTO__.invoke('echo', { again: true });"), json({{"again", true}}));
    EXPECT_EQ(shell_->page_channel()->calls_taken() - before, 1u);
    js(view, R"JS(
        window.__got = [];
        window.__VELTO__.setEventSink((name) => name !== 'velto://focus-changed' && window.__got.push(name));
        return true;
    )JS");
    // The sink set in the old page went with it. Only the one set just above can receive this
    // event.
    shell_->deliver("main", "after-reload", nullptr);
    EXPECT_TRUE(run_until([&] { return js(view, "return window.__got;") == json::array({"after-reload"}); }));
}

TEST_F(ShellX11, RelatedWindowsKeepTheirOwnIdentity) {
    open_main();
    // Makes the overlay without showing it, which is why is_visible answers false below.
    auto overlay = windows::overlay_window(*shell_);
    ASSERT_TRUE(overlay) << overlay.error();
    WebKitWebView* view = shell_->view("macro-overlay");
    ASSERT_TRUE(wait_loaded(view));
    // No compositing manager runs here: the page is told its window is opaque.
    EXPECT_STREQ(webkit_web_view_get_uri(view), "velto://localhost/index.html?overlay=1&opaque=1");
    // Without a label a window command is about the calling page's own window, so the two title
    // calls must differ although both come from the overlay.
    json out = js(view, R"JS(
        const v = window.__VELTO__;
        return { label: v.window.label, title: await v.invoke('plugin:window|title'),
                 visible: await v.invoke('plugin:window|is_visible'),
                 mainTitle: await v.invoke('plugin:window|title', { label: 'main' }) };
    )JS");
    EXPECT_EQ(out,
              json({{"label", "macro-overlay"}, {"title", "Velto Overlay"}, {"visible", false}, {"mainTitle", "Velto"}}));
}

}  // namespace
