// Notifications through the real GDBus back end, against python-dbusmock's notification
// daemon on a private session bus the test starts: the Notify call as the service sees it,
// a click sent back through ActionInvoked, and the message box when no service answers.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

#include "desktop/notifications/display.hpp"
#include "fake_app.hpp"
#include "platform/notifications.hpp"
#include "private_bus.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::notifications {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// The mock's own interface, on the same object as the notification service; it hands out the
// recorded calls and sends signals on request.
constexpr const char* kMock = "org.freedesktop.DBus.Mock";

// One Notify call as the service received it.
struct NotifyCall {
    // The fields stand in the order of the Notify arguments, 0 to 7, which notify_calls unpacks by
    // index.
    std::string app_name;
    std::uint32_t replaces_id = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::map<std::string, std::string> hints;  // each value as GVariant text
    std::int32_t expire_timeout = 0;
};

// The mock records arguments as an array of variants, so each child is a box that has to be opened
// once more. Both getters return a new reference to release, and the text is copied first because
// its pointer belongs to the value.
std::string child_string(GVariant* args, std::size_t i) {
    GVariant* boxed = g_variant_get_child_value(args, i);
    GVariant* value = g_variant_get_variant(boxed);
    std::string out = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    g_variant_unref(boxed);
    return out;
}

// A private bus, with the notification daemon of dbusmock on it when `with_service`.
class NotificationBus {
public:
    // Without a service the bus still runs, but nobody on it owns the notification name; that is
    // the case the message box test needs.
    explicit NotificationBus(bool with_service, const std::string& capabilities = "") {
        if (!with_service) return;
        std::vector<std::string> arguments{"--template", "notification_daemon"};
        // The template takes its settings as JSON, for example {"capabilities": "body actions"}.
        // Left empty, the template's own capabilities apply, and those include body-markup.
        if (!capabilities.empty()) {
            arguments.push_back("--parameters");
            arguments.push_back(json{{"capabilities", capabilities}}.dump());
        }
        bus_.start_mock(arguments, kName, "notification mock");
    }
    NotificationBus(const NotificationBus&) = delete;
    NotificationBus& operator=(const NotificationBus&) = delete;

    std::vector<NotifyCall> notify_calls() {
        std::vector<NotifyCall> out;
        GError* error = nullptr;
        // Each recorded call comes as a time stamp, a method name and its boxed arguments. The
        // expected type is given so that a reply of another shape arrives as an error instead of
        // being unpacked wrongly below.
        GVariant* reply =
            g_dbus_connection_call_sync(bus_.connection(), kName, kPath, kMock, "GetCalls", nullptr,
                                        G_VARIANT_TYPE("(a(tsav))"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        // ASSERT macros cannot be used in a function that returns a value, so the failure is added
        // by hand and the empty list then fails the size check in the test.
        if (reply == nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return out;
        }
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(a(tsav))", &iter);
        guint64 stamp = 0;
        const gchar* name = nullptr;
        GVariant* args = nullptr;
        // The loop form releases the previous args at each step, so continue leaks nothing;
        // leaving by break or return would need an unref of args first. The name is only borrowed
        // from the reply.
        while (g_variant_iter_loop(iter, "(t&s@av)", &stamp, &name, &args)) {
            // Calls of other methods, such as a query for the capabilities, are recorded as well
            // and would upset the counts and indexes in the tests.
            if (g_strcmp0(name, "Notify") != 0) continue;
            NotifyCall call;
            call.app_name = child_string(args, 0);
            // The same two pointers serve for the remaining arguments that are not strings; each
            // pair must be released before it is assigned again.
            GVariant* boxed = g_variant_get_child_value(args, 1);
            GVariant* value = g_variant_get_variant(boxed);
            call.replaces_id = g_variant_get_uint32(value);
            g_variant_unref(value);
            g_variant_unref(boxed);
            call.icon = child_string(args, 2);
            call.summary = child_string(args, 3);
            call.body = child_string(args, 4);
            boxed = g_variant_get_child_value(args, 5);
            value = g_variant_get_variant(boxed);
            // The actions are a flat list of key and label in turn, so one action gives two
            // strings. The pointers are borrowed from value, and emplace_back copies them before
            // value is released.
            GVariantIter* actions = g_variant_iter_new(value);
            const gchar* action = nullptr;
            while (g_variant_iter_next(actions, "&s", &action)) call.actions.emplace_back(action);
            g_variant_iter_free(actions);
            g_variant_unref(value);
            g_variant_unref(boxed);
            boxed = g_variant_get_child_value(args, 6);
            value = g_variant_get_variant(boxed);
            GVariantIter* hints = g_variant_iter_new(value);
            const gchar* key = nullptr;
            GVariant* hint = nullptr;
            while (g_variant_iter_loop(hints, "{&sv}", &key, &hint)) {
                // Printing without type annotations turns hints of different types into comparable
                // text: a string keeps its single quotes, as in 'message-new-instant', and a
                // boolean becomes true.
                gchar* text = g_variant_print(hint, FALSE);
                call.hints[key] = text;
                g_free(text);
            }
            g_variant_iter_free(hints);
            g_variant_unref(value);
            g_variant_unref(boxed);
            boxed = g_variant_get_child_value(args, 7);
            value = g_variant_get_variant(boxed);
            call.expire_timeout = g_variant_get_int32(value);
            g_variant_unref(value);
            g_variant_unref(boxed);
            out.push_back(std::move(call));
        }
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return out;
    }

    // The service reports that the user activated an action of a notification.
    void emit_action(std::uint32_t id, const char* action) {
        GError* error = nullptr;
        // The mock wants the interface, the signal name, the signature and the arguments as
        // variants: 'us' stands for the id and the action key, each boxed by the angle brackets.
        // The call takes over the floating parameter value, so only the reply is released here.
        GVariant* reply =
            g_dbus_connection_call_sync(bus_.connection(), kName, kPath, kMock, "EmitSignal",
                                        g_variant_new_parsed("(%s, 'ActionInvoked', 'us', [<%u>, <%s>])", kName, id, action),
                                        nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        if (reply == nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        g_variant_unref(reply);
    }

private:
    // Tests that use this class declare it before the back end, so the private bus is up when the
    // back end is created and goes away after it.
    test::PrivateBus bus_{{"DBUS_SESSION_BUS_ADDRESS"}};
};

// A record that cannot be read throws here and ends the test, so a typing error in a test record
// is not mistaken for a failed notification.
NotificationParameters params(const json& v) { return read_notification_parameters(v).value(); }

TEST(DbusNotifications, TheServiceReceivesSummaryBodyActionsHintsAndTimeout) {
    NotificationBus bus(true);
    test::TempDir pictures;
    std::ofstream(pictures / "logo.png") << "x";
    test::FakeApp app;
    ActivationSlot slot;
    // A launch text alone gives no click handling; a handle has to be registered too. Nothing is
    // clicked in this test, so showing the window can be empty.
    slot.register_handle({&app, [] {}});
    auto service = platform::create_notifications();

    // Sets every field with an effect on the call except the minutes and seconds. Title and
    // messages both contain markup characters, to tell the plain summary from the escaped body.
    auto r = show_notification(params({{"title", "R&D <1>"},
                                       {"messages", {"line <one>", "two & 'three'"}},
                                       {"duration_type", "infinite"},
                                       {"image_path", (pictures / "logo.png").string()},
                                       {"sound_path", "sms"},
                                       {"launch", "macro-execution:42"}}),
                               service.get(), slot);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->message, "Toast notification displayed successfully");
    // The silent sound must become a hint of its own, and the empty record after it shows the
    // defaults.
    ASSERT_TRUE(show_notification(params({{"duration_type", "medium"}, {"sound_path", "silent"}}), service.get(), slot));
    ASSERT_TRUE(show_notification(params(json::object()), service.get(), slot));

    auto calls = bus.notify_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].app_name, "Velto");
    EXPECT_EQ(calls[0].replaces_id, 0u);
    EXPECT_EQ(calls[0].summary, "R&D <1>");
    // The mock advertises body-markup, so the body comes escaped.
    EXPECT_EQ(calls[0].body, "line &lt;one&gt;\ntwo &amp; &#39;three&#39;");
    // One action with the key "default" and an empty label, present because both a launch text and
    // a handle exist; the second call has no launch and so no action.
    EXPECT_EQ(calls[0].actions, (std::vector<std::string>{"default", ""}));
    // The maps are compared whole, so an extra hint such as suppress-sound would fail too. The
    // inner single quotes come from the GVariant text, and "sms" has become the theme name
    // message-new-instant.
    EXPECT_EQ(calls[0].hints,
              (std::map<std::string, std::string>{{"image-path", "'file://" + (pictures / "logo.png").string() + "'"},
                                                  {"sound-name", "'message-new-instant'"}}));
    // "infinite" is sent as 0, "medium" as 25000 and no duration as 5000 milliseconds.
    EXPECT_EQ(calls[0].expire_timeout, 0);

    EXPECT_EQ(calls[1].summary, "Notification");
    EXPECT_EQ(calls[1].hints, (std::map<std::string, std::string>{{"suppress-sound", "true"}}));
    EXPECT_EQ(calls[1].expire_timeout, 25000);
    EXPECT_TRUE(calls[1].actions.empty());

    EXPECT_EQ(calls[2].body, "");
    EXPECT_TRUE(calls[2].hints.empty());
    EXPECT_EQ(calls[2].expire_timeout, 5000);
}

TEST(DbusNotifications, AServiceWithoutMarkupGetsThePlainBody) {
    // The list leaves out body-markup, so the back end has to choose the unescaped body; escaped
    // text would show its entities to the user.
    NotificationBus bus(true, "body actions");
    ActivationSlot slot;
    auto service = platform::create_notifications();
    ASSERT_TRUE(show_notification(params({{"messages", {"a & <b>"}}}), service.get(), slot));
    auto calls = bus.notify_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, "a & <b>");
}

TEST(DbusNotifications, TheDefaultActionShowsTheMainWindowAndEmitsTheLaunchText) {
    NotificationBus bus(true);
    test::FakeApp app;
    // Atomic because the click callback may run on another thread than the test.
    std::atomic<int> shown{0};
    ActivationSlot slot;
    slot.register_handle({&app, [&] { ++shown; }});
    auto service = platform::create_notifications();
    ASSERT_TRUE(show_notification(params({{"launch", "macro-execution:42"}}), service.get(), slot));
    // A second notification with its own text shows that a click is matched by id. The mock
    // numbers them 1 and 2 in the order they were sent.
    ASSERT_TRUE(show_notification(params({{"launch", "macro-execution:7"}}), service.get(), slot));

    // Signals from one sender arrive in order, so if this key had an effect, the first event would
    // carry "macro-execution:7" and the payload check below would fail.
    bus.emit_action(2, "other");  // a key that is not the default action does nothing
    bus.emit_action(1, "default");
    ASSERT_TRUE(test::wait_until([&] { return app.events().size() == 1; }, 10s));
    // The window is shown before the event is emitted, so once the event is there the counter must
    // have been raised.
    EXPECT_EQ(shown.load(), 1);
    EXPECT_EQ(app.events()[0].event, "notification-activated");
    EXPECT_EQ(app.events()[0].payload, "macro-execution:42");

    bus.emit_action(2, "default");
    ASSERT_TRUE(test::wait_until([&] { return app.events().size() == 2; }, 10s));
    EXPECT_EQ(app.events()[1].payload, "macro-execution:7");
    EXPECT_EQ(shown.load(), 2);
}

// The real back end's notifications with a message box that records instead of showing.
class RecordingBox final : public platform::Notifications {
public:
    std::expected<std::uint32_t, std::string> notify(platform::Notification n) override {
        // Passed to the real back end, so the failure that leads to the message box is a real one
        // from the bus.
        return real_->notify(std::move(n));
    }
    std::expected<void, std::string> message_box(const std::string& caption, const std::string& text) override {
        boxes.emplace_back(caption, text);
        return {};
    }
    // Nothing is drawn here, so no runner is needed to reach a user interface thread.
    void set_ui_runner(platform::UiRunner) override {}
    std::vector<std::pair<std::string, std::string>> boxes;

private:
    // Created together with the object, so a RecordingBox has to be built after the bus it is to
    // use.
    std::unique_ptr<platform::Notifications> real_ = platform::create_notifications();
};

TEST(DbusNotifications, NoServiceOnTheBusGivesTheMessageBox) {
    NotificationBus bus(false);
    RecordingBox service;
    ActivationSlot slot;
    // The bus answers but no service owns the name, so Notify fails and show_notification turns to
    // the box. Its result still counts as a success and differs in the message and in the
    // "fallback_" id.
    auto r = show_notification(params({{"title", "Done"}, {"messages", {"all good"}}}), &service, slot);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->message, "Fallback notification displayed successfully!");
    EXPECT_EQ(r->notification_id, "fallback_" + std::to_string(::getpid()));
    EXPECT_EQ(service.boxes, (std::vector<std::pair<std::string, std::string>>{{"Done", "all good"}}));
}

TEST(DbusNotifications, NoBusAtAllFailsCleanlyAndNoBoxWithoutAWindowSystem) {
    // A socket path inside a fresh empty folder cannot exist, so connecting fails at once whatever
    // bus the machine has.
    test::TempDir empty;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (empty / "none").string()).c_str(), 1);
    auto service = platform::create_notifications();
    // The back end is called directly, because show_notification would go on to the message box
    // after this error.
    auto sent = service->notify(platform::Notification{});
    ASSERT_FALSE(sent.has_value());
    EXPECT_NE(sent.error().find("the session bus cannot be reached"), std::string::npos) << sent.error();
    // Expects a test environment without a window system; with one, the box could be shown and the
    // check would fail.
    auto boxed = service->message_box("T", "x");
    ASSERT_FALSE(boxed.has_value());
}

}  // namespace
}  // namespace velto::desktop::notifications
