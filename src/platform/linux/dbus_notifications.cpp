/*
 * Shows desktop notifications over the session bus and hands clicks on them back to the program. A
 * notification goes from the caller's thread through a shared, lazily opened connection to the
 * service, whose numeric id then keys the stored click callback. Signals come back on a private
 * loop thread, which looks up that id, runs the callback and forgets it when the notification
 * closes. Opening, subscribing and closing are all sent to that thread, while separate mutexes
 * guard the connection, the callbacks and the UI runner. Message boxes take another way: they are
 * built by GTK through a runner that has to be set beforehand.
 */
#include "platform/linux/dbus_notifications.hpp"

#include <gio/gio.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/system_bus.hpp"

#if VELTO_NOTIFICATIONS_GTK
#include <gtk/gtk.h>
#endif

namespace velto::platform {

namespace linux {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kAppName = "Velto";
constexpr const char* kDefaultAction = "default";
// A service that takes longer than this to answer counts as none.
constexpr int kCallTimeoutMs = 10000;

// Takes ownership of the error and frees it, so the caller must not touch the pointer afterwards.
// A null error still gives a usable text.
std::string take_error(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown failure";
    if (error != nullptr) g_error_free(error);
    return text;
}

class DbusNotifications final : public Notifications {
public:
    // The thread starts in the constructor body, when the mutexes and the map declared after it
    // already exist. Making the context the thread's default matters because GDBus delivers a
    // subscription's signals to the default context of the thread that subscribed.
    DbusNotifications() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }

    // The connection is dropped and the loop told to quit from inside the loop itself, so the quit
    // cannot come before the loop has started running. Joining comes before the unrefs because the
    // thread uses both objects until it ends. Destruction has to happen on another thread, as a
    // thread cannot join itself.
    ~DbusNotifications() override {
        on_loop([this] {
            drop_connection();
            g_main_loop_quit(loop_);
        });
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    DbusNotifications(const DbusNotifications&) = delete;
    DbusNotifications& operator=(const DbusNotifications&) = delete;

    // Sends one notification and answers the id the service gave it. Two blocking calls are made
    // here, GetCapabilities and then Notify, each with a limit of 10000 ms, so a service that does
    // not answer can hold the caller for about 20 seconds. The reference from connect() is
    // released on both the failing and the successful path.
    std::expected<std::uint32_t, std::string> notify(Notification n) override {
        auto connection = connect();
        if (!connection) return std::unexpected(connection.error());
        GDBusConnection* bus = *connection;

        const bool markup = has_capability(bus, "body-markup");

        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        // Actions travel as a flat list of pairs, a key followed by its label. The "default" key
        // stands for a click on the notification itself, so its label is left empty. Without a
        // callback the list stays empty and no such action is offered.
        if (n.on_default) {
            g_variant_builder_add(&actions, "s", kDefaultAction);
            g_variant_builder_add(&actions, "s", "");
        }
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        if (n.image_uri) g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(n.image_uri->c_str()));
        if (n.sound_name) g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(n.sound_name->c_str()));
        if (n.suppress_sound) g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));

        // Markup goes only to a service that announces "body-markup"; another one might show the
        // tags as plain text.
        const std::string& body = markup ? n.body_markup : n.body;
        // The 0 is the id of a notification to replace, so each call makes a new one, and the
        // empty string after it names no icon. g_variant_new consumes both builders, and the call
        // below takes the floating arguments, so none of them is freed here.
        GVariant* args = g_variant_new("(susssasa{sv}i)", kAppName, 0U, "", n.summary.c_str(), body.c_str(), &actions,
                                       &hints, n.expire_timeout_ms);
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus, kService, kPath, kInterface, "Notify", args, G_VARIANT_TYPE("(u)"),
                                        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
        if (reply == nullptr) {
            g_object_unref(bus);
            return std::unexpected("the notification service did not take it: " + take_error(error));
        }
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        g_object_unref(bus);
        // The callback is stored under the id from the reply, since the id is not known before it.
        // A notification without a callback gets no entry, and on_signal ignores ids it does not
        // find.
        if (n.on_default) {
            std::lock_guard lock(actions_mutex_);
            actions_[id] = std::move(n.on_default);
        }
        return id;
    }

    // The runner is copied under the lock and called after it is released, so showing a dialog
    // does not block set_ui_runner. Without a runner the call fails with a text instead of
    // touching GTK from the caller's thread.
    std::expected<void, std::string> message_box(const std::string& caption, const std::string& text) override {
        UiRunner runner;
        {
            std::lock_guard lock(ui_mutex_);
            runner = ui_runner_;
        }
        if (!runner) return std::unexpected(std::string("there is no window system to show it on"));
#if VELTO_NOTIFICATIONS_GTK
        // Shown and left to the user: nothing waits for its answer, so a run that shows
        // one goes on at once and the thread that asked is never held by it.
        runner([&] {
            // The text is passed as an argument to "%s" because GTK treats that parameter as a
            // printf format; a text such as "100% done" would otherwise be parsed as one.
            GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO,
                                                       GTK_BUTTONS_OK, "%s", text.c_str());
            gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
            gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
            gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
            // No code keeps a pointer to the dialog, so it destroys itself on its response,
            // whether that is the OK button or the window being closed.
            g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
            gtk_widget_show_all(dialog);
        });
        return {};
#else
        (void)caption;
        (void)text;
        return std::unexpected(std::string("this build has no toolkit to show it with"));
#endif
    }

    void set_ui_runner(UiRunner runner) override {
        std::lock_guard lock(ui_mutex_);
        ui_runner_ = std::move(runner);
    }

private:
    // Runs fn on the back end's thread and waits for it.
    void on_loop(std::function<void()> fn) {
        struct Call {
            std::function<void()> fn;
            std::mutex mutex;
            std::condition_variable done_cv;
            bool done = false;
        } call{std::move(fn), {}, {}, false};
        // When the calling thread already owns the context, GLib runs the function at once, so a
        // call from the back end's own thread does not wait for itself. From another thread it is
        // queued on the loop. `call` lives on the waiting stack, which is why this function must
        // not return before fn has finished.
        g_main_context_invoke(
            context_,
            [](gpointer data) -> gboolean {
                auto* c = static_cast<Call*>(data);
                c->fn();
                // The flag is set and the waiter notified under the lock. The waiter needs that
                // lock to return, so it cannot destroy the Call while notify_all is still using
                // it.
                std::lock_guard lock(c->mutex);
                c->done = true;
                c->done_cv.notify_all();
                return G_SOURCE_REMOVE;
            },
            &call);
        std::unique_lock lock(call.mutex);
        call.done_cv.wait(lock, [&] { return call.done; });
    }

    // A reference to the open connection, opened first when there is none or the bus
    // dropped the last one.
    std::expected<GDBusConnection*, std::string> connect() {
        // Held through the whole opening, so two first notifications share one connection rather
        // than opening two. Each success adds a reference for the caller, who has to unref it;
        // that keeps the object valid even if it is dropped here meanwhile.
        std::lock_guard lock(connect_mutex_);
        if (connection_ != nullptr && !g_dbus_connection_is_closed(connection_))
            return static_cast<GDBusConnection*>(g_object_ref(connection_));
        std::string failure;
        // Subscribed on the back end's thread, so that the signals are delivered there.
        on_loop([&] {
            // A closed connection is cleared away first, together with its subscription. If
            // opening then fails, connection_ stays null, which is how the code after on_loop
            // recognises the failure.
            drop_connection();
            auto bus = open_session_bus();
            if (!bus) {
                failure = bus.error();
                return;
            }
            GDBusConnection* opened = *bus;
            // The null signal name subscribes to every signal of the interface, and on_signal
            // sorts them by name.
            subscription_ =
                g_dbus_connection_signal_subscribe(opened, kService, kInterface, nullptr, kPath, nullptr,
                                                   G_DBUS_SIGNAL_FLAGS_NONE, &DbusNotifications::on_signal, this, nullptr);
            connection_ = opened;
        });
        if (connection_ == nullptr) return std::unexpected(failure);
        return static_cast<GDBusConnection*>(g_object_ref(connection_));
    }

    // On the back end's thread (or once it has stopped).
    void drop_connection() {
        if (connection_ == nullptr) return;
        if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
        subscription_ = 0;
        if (!g_dbus_connection_is_closed(connection_)) g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        connection_ = nullptr;
        // The callbacks go with the subscription, as clicks are no longer delivered through the
        // old connection.
        std::lock_guard lock(actions_mutex_);
        actions_.clear();
    }

    static bool has_capability(GDBusConnection* bus, const char* capability) {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(bus, kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                                        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
        if (reply == nullptr) {
            g_error_free(error);
            return false;  // Notify will tell why
        }
        // The names are borrowed from the reply, so it is released after the loop. The iterator
        // was allocated by g_variant_get and needs its own free.
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(as)", &iter);
        bool found = false;
        const gchar* name = nullptr;
        while (g_variant_iter_next(iter, "&s", &name))
            if (g_strcmp0(name, capability) == 0) found = true;
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return found;
    }

    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                          GVariant* parameters, gpointer data) {
        auto* self = static_cast<DbusNotifications*>(data);
        // The type is checked before unpacking, because g_variant_get needs a format that matches
        // the value.
        if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            guint32 id = 0;
            const gchar* action = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &action);
            if (g_strcmp0(action, kDefaultAction) != 0) return;
            std::function<void()> callback;
            {
                std::lock_guard lock(self->actions_mutex_);
                auto it = self->actions_.find(id);
                if (it == self->actions_.end()) return;
                // Copied rather than moved, so the entry stays until NotificationClosed and a
                // repeated click still finds it. The copy runs after the lock is released, so a
                // slow callback does not hold up a notify() that wants to store its own.
                callback = it->second;
            }
            callback();
        } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            guint32 id = 0;
            guint32 reason = 0;
            g_variant_get(parameters, "(uu)", &id, &reason);
            std::lock_guard lock(self->actions_mutex_);
            self->actions_.erase(id);
        }
    }

    // Declared before loop_ because members are initialised in this order and the loop is created
    // from the context.
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;

    std::mutex connect_mutex_;               // one opening at a time; never taken on the back end's thread
    GDBusConnection* connection_ = nullptr;  // written only on the back end's thread
    guint subscription_ = 0;

    // The default action of each shown notification, by the service's id.
    std::mutex actions_mutex_;
    std::map<std::uint32_t, std::function<void()>> actions_;

    std::mutex ui_mutex_;
    UiRunner ui_runner_;
};

}  // namespace

std::unique_ptr<Notifications> create_dbus_notifications() { return std::make_unique<DbusNotifications>(); }

}  // namespace linux

std::unique_ptr<Notifications> create_notifications() { return linux::create_dbus_notifications(); }

}  // namespace velto::platform
