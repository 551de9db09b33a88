// The shell's own operations, reached by the page as "plugin:<name>|<operation>".

#include <string>

#include "bridge/acl.hpp"
#include "bridge/protocol.hpp"
#include "shell/shell.hpp"
#include "shell/view_state.hpp"

namespace velto::shell {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

dispatch::Reply fail(std::string text) { return std::unexpected(ordered_json(std::move(text))); }

std::string invalid_arg(std::string_view key, std::string_view cmd, std::string_view detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(cmd) + "`: " + std::string(detail);
}

// Worded like the program commands' argument readers, so the page sees one style.
std::string missing_detail(std::string_view key, std::string_view cmd) {
    return "command " + std::string(cmd) + " missing required key " + std::string(key);
}

std::string type_detail(const json& v, std::string_view expected) {
    return "invalid type: " + std::string(v.type_name()) + ", expected " + std::string(expected);
}

const json* find_arg(const json& args, const char* key) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return (it == args.end() || it->is_null()) ? nullptr : &*it;
}

std::expected<std::string, std::string> required_string(const json& args, const char* key, std::string_view cmd) {
    const json* v = find_arg(args, key);
    if (!v) return std::unexpected(invalid_arg(key, cmd, missing_detail(key, cmd)));
    if (!v->is_string()) return std::unexpected(invalid_arg(key, cmd, type_detail(*v, "a string")));
    return v->get<std::string>();
}

ordered_json payload_of(const json& args) {
    const json* v = find_arg(args, "payload");
    return v ? ordered_json::parse(v->dump()) : ordered_json(nullptr);
}

ordered_json size_json(int width, int height) { return ordered_json{{"width", width}, {"height", height}}; }
ordered_json position_json(int x, int y) { return ordered_json{{"x", x}, {"y", y}}; }

GdkWindowState gdk_state(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

}  // namespace

void Shell::handle_plugin_call(ViewState& caller, const std::string& cmd, const json& args,
                               std::function<void(dispatch::Reply)> reply) {
    Access access = check_access(cmd, caller.label);
    if (access == Access::Refused) {
        reply(fail(not_allowed_by_acl(cmd)));
        return;
    }
    auto op = split_plugin_command(cmd);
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
    if (plugin == "event") {
        if (name == "emit") {
            auto event = required_string(args, "event", cmd);
            if (!event) return reply(fail(event.error()));
            deliver_all(*event, payload_of(args));
            return reply(nullptr);
        }
        if (name == "emit_to") {
            auto target = required_string(args, "target", cmd);
            if (!target) return reply(fail(target.error()));
            auto event = required_string(args, "event", cmd);
            if (!event) return reply(fail(event.error()));
            deliver(*target, *event, payload_of(args));  // a window that is not open hears nothing
            return reply(nullptr);
        }
        return reply(fail(not_available_yet(cmd)));
    }
    if (plugin == "window") return reply(window_operation(caller, name, args, cmd));

    if (auto route = plugin_routes_.find(plugin); route != plugin_routes_.end()) {
        if (plugin == "dialog") {
            // A dialog runs its own loop; it must not run inside the web view's message handler.
            std::string label = caller.label;
            auto handler = route->second;
            auto* job = new std::function<void()>([this, handler, label, name, args, reply = std::move(reply)] {
                reply(handler(name, args, window(label)));
            });
            g_idle_add_full(
                G_PRIORITY_DEFAULT_IDLE,
                [](gpointer data) -> gboolean {
                    (*static_cast<std::function<void()>*>(data))();
                    return G_SOURCE_REMOVE;
                },
                job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
            return;
        }
        return reply(route->second(name, args, caller.window));
    }
    reply(fail(not_available_yet(cmd)));
}

dispatch::Reply Shell::window_operation(ViewState& caller, std::string_view op, const json& args,
                                        const std::string& cmd) {
    // Close handling concerns the calling view only.
    if (op == "set_close_handled") {
        const json* handled = find_arg(args, "handled");
        if (!handled) return fail(invalid_arg("handled", cmd, missing_detail("handled", cmd)));
        if (!handled->is_boolean()) return fail(invalid_arg("handled", cmd, type_detail(*handled, "a boolean")));
        caller.close_handled = handled->get<bool>();
        return nullptr;
    }
    if (op == "confirm_close") {
        if (caller.close_pending) {
            caller.close_pending = false;
            gtk_widget_destroy(GTK_WIDGET(caller.window));  // `caller` is gone after this
        }
        return nullptr;
    }

    std::string label = caller.label;
    if (const json* l = find_arg(args, "label")) {
        if (!l->is_string()) return fail(invalid_arg("label", cmd, type_detail(*l, "a string")));
        label = l->get<std::string>();
    }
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
        target->maximized = true;
        return nullptr;
    }
    if (op == "unmaximize") {
        gtk_window_unmaximize(w);
        target->maximized = false;
        return nullptr;
    }
    if (op == "internal_toggle_maximize") {
        auto r = toggle_maximized(label);
        return r ? dispatch::Reply(nullptr) : fail(r.error());
    }
    if (op == "set_focus") {
        gtk_window_present(w);
        return nullptr;
    }
    if (op == "is_maximized") return static_cast<bool>(gtk_window_is_maximized(w));
    if (op == "is_minimized") return (gdk_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (op == "is_fullscreen") return (gdk_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (op == "is_visible") return static_cast<bool>(gtk_widget_get_visible(widget));
    if (op == "is_decorated") return static_cast<bool>(gtk_window_get_decorated(w));
    if (op == "is_resizable" || op == "is_maximizable") return static_cast<bool>(gtk_window_get_resizable(w));
    if (op == "is_minimizable" || op == "is_closable") return true;
    if (op == "is_enabled") return static_cast<bool>(gtk_widget_is_sensitive(widget));
    if (op == "is_always_on_top") return target->keep_above;
    if (op == "title") return ordered_json(gtk_window_get_title(w) ? gtk_window_get_title(w) : "");
    if (op == "scale_factor") return static_cast<double>(scale);
    if (op == "get_all_windows") return ordered_json(labels());
    if (op == "inner_size") {
        int width = 0, height = 0;
        gtk_window_get_size(w, &width, &height);
        return size_json(width * scale, height * scale);
    }
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (op == "outer_size" || op == "outer_position") {
        GdkRectangle frame{};
        if (gdk) gdk_window_get_frame_extents(gdk, &frame);
        return op == "outer_size" ? size_json(frame.width * scale, frame.height * scale)
                                  : position_json(frame.x * scale, frame.y * scale);
    }
    if (op == "inner_position") {
        int x = 0, y = 0;
        if (gdk) gdk_window_get_origin(gdk, &x, &y);
        return position_json(x * scale, y * scale);
    }
    return fail(not_available_yet(cmd));
}

}  // namespace velto::shell
