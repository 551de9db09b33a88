// The shell's own operations, reached by the page as "plugin:<name>|<operation>".

#include <string>

#include "bridge/acl.hpp"
#include "dispatch/args.hpp"
#include "bridge/protocol.hpp"
#include "shell/shell.hpp"
#include "shell/view_state.hpp"

namespace velto::shell {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

dispatch::Reply fail(std::string text) { return std::unexpected(ordered_json(std::move(text))); }

// Arguments that are not an object, or that lack "payload", give null, so an event without a
// payload is still sent. The value goes through text to turn json into ordered_json.
ordered_json payload_of(const json& args) {
    if (!args.is_object()) return nullptr;
    auto it = args.find("payload");
    return it == args.end() ? ordered_json(nullptr) : ordered_json::parse(it->dump());
}

ordered_json size_json(int width, int height) { return ordered_json{{"width", width}, {"height", height}}; }
ordered_json position_json(int x, int y) { return ordered_json{{"x", x}, {"y", y}}; }

// The state bits belong to the GdkWindow, which exists only once the widget is realized. Before
// that the result is 0, so is_minimized and is_fullscreen answer false.
GdkWindowState gdk_state(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

}  // namespace

// Checks access first, then splits the command and tries the built-in plugins before the routes.
// Each path answers once, either here or by handing reply on to a route or a queued job.
void Shell::handle_plugin_call(ViewState& caller, const std::string& cmd, const json& args,
                               std::function<void(dispatch::Reply)> reply) {
    Access access = check_access(cmd, caller.label);
    if (access == Access::Refused) {
        reply(fail(not_allowed_by_acl(cmd)));
        return;
    }
    auto op = split_plugin_command(cmd);
    // A command that doesn't split into plugin and operation gets the same refusal text as one the
    // access check turned down.
    if (!op) {
        reply(fail(not_allowed_by_acl(cmd)));
        return;
    }
    const std::string& plugin = op->plugin;
    const std::string& name = op->operation;

    if (plugin == "app") {
        if (name == "version") return reply(ordered_json(kAppVersion));
        if (name == "name") return reply(ordered_json(kAppName));
        if (name == "identifier") return reply(ordered_json(kAppIdentifier));
        return reply(fail(not_available_yet(cmd)));
    }
    if (plugin == "event") return reply(event_operation(name, args, cmd));
    if (plugin == "window") return reply(window_operation(caller, name, args, cmd));

    // These routes receive reply itself and can answer after this method has returned. They are
    // looked up first, so a plugin registered in both maps takes this one.
    if (auto route = async_plugin_routes_.find(plugin); route != async_plugin_routes_.end())
        return route->second(name, args, std::move(reply));
    if (auto route = plugin_routes_.find(plugin); route != plugin_routes_.end()) {
        if (plugin == "dialog") {
            // A dialog runs its own loop; it must not run inside the web view's message handler.
            std::string label = caller.label;
            // The job outlives this call, so it holds copies of the handler, name and arguments.
            // It keeps the label rather than the view, because the window may close before the job
            // runs; window(label) looks it up again then.
            auto handler = route->second;
            auto* job = new std::function<void()>([this, handler, label, name, args, reply = std::move(reply)] {
                reply(handler(name, args, window(label)));
            });
            // The idle source runs once, on a later turn of the main loop, and the last function
            // frees the job when GLib drops the source.
            g_idle_add_full(
                G_PRIORITY_DEFAULT_IDLE,
                [](gpointer data) -> gboolean {
                    (*static_cast<std::function<void()>*>(data))();
                    return G_SOURCE_REMOVE;
                },
                job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
            return;
        }
        // Other routes run to completion here, and their return value is the answer.
        return reply(route->second(name, args, caller.window));
    }
    reply(fail(not_available_yet(cmd)));
}

// Both operations answer null once the event is handed to delivery, so the page is not told
// whether a view received it.
dispatch::Reply Shell::event_operation(std::string_view op, const json& args, const std::string& cmd) {
    dispatch::Args a(args, cmd);
    if (op == "emit") {
        VELTO_ARG(event, a.get<std::string>("event"));
        deliver_all(event, payload_of(args));
        return nullptr;
    }
    if (op == "emit_to") {
        VELTO_ARG(target, a.get<std::string>("target"));
        VELTO_ARG(event, a.get<std::string>("event"));
        deliver(target, event, payload_of(args));  // a window that is not open hears nothing
        return nullptr;
    }
    return fail(not_available_yet(cmd));
}

dispatch::Reply Shell::window_operation(ViewState& caller, std::string_view op, const json& args,
                                        const std::string& cmd) {
    // Close handling concerns the calling view only.
    dispatch::Args a(args, cmd);
    if (op == "set_close_handled") {
        VELTO_ARG(handled, a.get<bool>("handled"));
        caller.close_handled = handled;
        return nullptr;
    }
    if (op == "confirm_close") {
        // Only a pending close destroys the window; a stray or repeated confirm answers null and
        // changes nothing. The flag is cleared first because the view's state must not be touched
        // after the destroy.
        if (caller.close_pending) {
            caller.close_pending = false;
            gtk_widget_destroy(GTK_WIDGET(caller.window));  // `caller` is gone after this
        }
        return nullptr;
    }

    // From here on, operations act on the window named by "label", or on the caller's own when it
    // is absent. The lookup comes before the operation is examined, so even get_all_windows or an
    // unknown name reports a missing window first.
    VELTO_ARG(label_arg, a.opt<std::string>("label"));
    std::string label = label_arg.value_or(caller.label);
    ViewState* target = state(label);
    if (!target) return fail("Window " + label + " not found");
    GtkWindow* w = target->window;
    GtkWidget* widget = GTK_WIDGET(w);
    const int scale = gtk_widget_get_scale_factor(widget);

    if (op == "is_focused") return static_cast<bool>(gtk_window_is_active(w));
    if (op == "start_dragging") {
        auto r = start_dragging(label);
        return r ? dispatch::Reply(nullptr) : fail(r.error());
    }
    if (op == "show") {
        gtk_widget_show(widget);
        return nullptr;
    }
    if (op == "hide") {
        gtk_widget_hide(widget);
        return nullptr;
    }
    if (op == "close") {
        auto r = request_close(label);
        return r ? dispatch::Reply(nullptr) : fail(r.error());
    }
    if (op == "minimize") {
        gtk_window_iconify(w);
        return nullptr;
    }
    if (op == "maximize") {
        gtk_window_maximize(w);
        // Records the state asked for, since the window manager may apply it later or not at all.
        // is_maximized below asks GTK instead of reading this flag.
        target->maximized = true;
        return nullptr;
    }
    if (op == "unmaximize") {
        gtk_window_unmaximize(w);
        target->maximized = false;
        return nullptr;
    }
    if (op == "internal_toggle_maximize") {
        // The new state that toggle_maximized returns is dropped; the page gets null on success.
        auto r = toggle_maximized(label);
        return r ? dispatch::Reply(nullptr) : fail(r.error());
    }
    if (op == "set_focus") {
        // Presenting also shows a hidden window and restores a minimized one, besides asking for
        // focus.
        gtk_window_present(w);
        return nullptr;
    }
    if (op == "is_maximized") return static_cast<bool>(gtk_window_is_maximized(w));
    if (op == "is_minimized") return (gdk_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (op == "is_fullscreen") return (gdk_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (op == "is_visible") return static_cast<bool>(gtk_widget_get_visible(widget));
    if (op == "is_decorated") return static_cast<bool>(gtk_window_get_decorated(w));
    // One GTK property answers both questions, so a window of fixed size also reports that it
    // can't be maximized.
    if (op == "is_resizable" || op == "is_maximizable") return static_cast<bool>(gtk_window_get_resizable(w));
    if (op == "is_minimizable" || op == "is_closable") return true;
    if (op == "is_enabled") return static_cast<bool>(gtk_widget_is_sensitive(widget));
    // Answered from the view's own record, not from GTK.
    if (op == "is_always_on_top") return target->keep_above;
    // GTK gives null for a window with no title, which must not reach the JSON string constructor.
    if (op == "title") return ordered_json(gtk_window_get_title(w) ? gtk_window_get_title(w) : "");
    if (op == "scale_factor") return static_cast<double>(scale);
    if (op == "get_all_windows") return ordered_json(labels());
    if (op == "inner_size") {
        int width = 0, height = 0;
        gtk_window_get_size(w, &width, &height);
        // GTK measures in logical pixels and the page is given physical ones: 800 by 600 at scale
        // 2 is answered as 1600 by 1200.
        return size_json(width * scale, height * scale);
    }
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (op == "outer_size" || op == "outer_position") {
        GdkRectangle frame{};
        // The extents include the window manager's frame, unlike inner_size. Without a GdkWindow
        // the rectangle stays zero, and zeros are the answer.
        if (gdk) gdk_window_get_frame_extents(gdk, &frame);
        return op == "outer_size" ? size_json(frame.width * scale, frame.height * scale)
                                  : position_json(frame.x * scale, frame.y * scale);
    }
    if (op == "inner_position") {
        int x = 0, y = 0;
        // The origin is where the window's own area starts on the screen, inside any frame the
        // window manager adds. An unrealized window answers 0, 0.
        if (gdk) gdk_window_get_origin(gdk, &x, &y);
        return position_json(x * scale, y * scale);
    }
    return fail(not_available_yet(cmd));
}

}  // namespace velto::shell
