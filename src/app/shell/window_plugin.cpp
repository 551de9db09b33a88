// "window": the page's view of its own window and of the program's others. What changes a
// window (moving, resizing, keeping it on top, decorations, the title) is not granted: the
// program does that through its own commands.

#include "app/bridge/protocol.hpp"
#include "app/shell/plugin_call.hpp"
#include "dispatch/args.hpp"

namespace velto::app::shell {

namespace {

using nlohmann::ordered_json;

// The error side of a reply is JSON as well, so the text goes out as a JSON string.
dispatch::Reply fail(std::string text) { return std::unexpected(ordered_json(std::move(text))); }

// The window an operation is about: the one named by `label`, else the caller's own.
struct Target {
    // Made afresh for each call and valid only during it, since it refers to the call and to the
    // state owned by the Shell.
    PluginCall& call;
    Shell::ViewState& state;
    GtkWindow* window;
    // The same object as `window`, typed for the gtk_widget functions.
    GtkWidget* widget;
    // Device pixels per GTK unit; the size and position answers are multiplied by it.
    int scale;
};

// The operation is a template argument, so each use becomes a plain function that fits the table.
// The lambda gathers an early failure and the operation's result into one reply.
template <dispatch::Reply (*F)(Target&)>
void on_window(PluginCall& call) {
    call.reply([&]() -> dispatch::Reply {
        dispatch::Args a(call.args, call.cmd);
        VELTO_ARG(label, a.opt<std::string>("label"));
        // A call from "main" without a label is about "main"; with the label of another window it
        // acts on that one, and an unknown label fails before F runs.
        std::string name = label.value_or(call.caller.label);
        Shell::ViewState* state = call.shell.state(name);
        if (!state) return fail("Window " + name + " not found");
        GtkWidget* widget = GTK_WIDGET(state->window);
        Target target{call, *state, state->window, widget, gtk_widget_get_scale_factor(widget)};
        return F(target);
    }());
}

// A window that is not realized has no GdkWindow; it reports no state bits, so it is neither
// minimized nor in fullscreen.
GdkWindowState gdk_state(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    return gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

ordered_json size_json(int width, int height) { return ordered_json{{"width", width}, {"height", height}}; }
ordered_json position_json(int x, int y) { return ordered_json{{"x", x}, {"y", y}}; }

dispatch::Reply done(const std::expected<void, std::string>& r) { return r ? dispatch::Reply(nullptr) : fail(r.error()); }

// Granted, not built yet; the label is still read first, as for the others.
dispatch::Reply not_built(Target& t) { return fail(bridge::not_available_yet(t.call.cmd)); }

dispatch::Reply is_focused(Target& t) { return static_cast<bool>(gtk_window_is_active(t.window)); }
// Works from the press the view's signal handlers recorded; when the button is already up, nothing
// moves and the reply is still a success.
dispatch::Reply start_dragging(Target& t) { return done(t.call.shell.start_dragging(t.state.label)); }
dispatch::Reply show(Target& t) {
    gtk_widget_show(t.widget);
    return nullptr;
}
dispatch::Reply hide(Target& t) {
    gtk_widget_hide(t.widget);
    return nullptr;
}
// Takes the same path as a close by the user, so a page with close handlers is asked first.
// Success means the close was requested, not that the window is gone.
dispatch::Reply close(Target& t) { return done(t.call.shell.request_close(t.state.label)); }
dispatch::Reply minimize(Target& t) {
    gtk_window_iconify(t.window);
    return nullptr;
}
dispatch::Reply maximize(Target& t) {
    gtk_window_maximize(t.window);
    // Noted at once because the window manager acts later. A toggle right after this sees true and
    // asks to unmaximize; without it, it could ask to maximize a second time. The window-state
    // handler later records what was really done.
    t.state.maximized = true;
    return nullptr;
}
dispatch::Reply unmaximize(Target& t) {
    gtk_window_unmaximize(t.window);
    t.state.maximized = false;
    return nullptr;
}
// toggle_maximized returns the new state, but the page gets null, as from maximize and unmaximize.
dispatch::Reply toggle_maximize(Target& t) {
    auto r = t.call.shell.toggle_maximized(t.state.label);
    return r ? dispatch::Reply(nullptr) : fail(r.error());
}
dispatch::Reply set_focus(Target& t) {
    gtk_window_present(t.window);
    return nullptr;
}
// Asks GTK and not the kept state, so it can still say false just after maximize, until the window
// manager has acted.
dispatch::Reply is_maximized(Target& t) { return static_cast<bool>(gtk_window_is_maximized(t.window)); }
dispatch::Reply is_minimized(Target& t) { return (gdk_state(t.window) & GDK_WINDOW_STATE_ICONIFIED) != 0; }
dispatch::Reply is_fullscreen(Target& t) { return (gdk_state(t.window) & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
// This is the widget's own flag: a minimized window still counts as visible.
dispatch::Reply is_visible(Target& t) { return static_cast<bool>(gtk_widget_get_visible(t.widget)); }
dispatch::Reply is_decorated(Target& t) { return static_cast<bool>(gtk_window_get_decorated(t.window)); }
dispatch::Reply is_resizable(Target& t) { return static_cast<bool>(gtk_window_get_resizable(t.window)); }
// Serves the questions whose answer does not depend on the window. Through on_window an unknown
// label still fails.
dispatch::Reply always(Target&) { return true; }
dispatch::Reply is_enabled(Target& t) { return static_cast<bool>(gtk_widget_is_sensitive(t.widget)); }
// GTK has a setter for this but no getter, so the answer is the state kept by create_window and
// the window-state handler.
dispatch::Reply is_always_on_top(Target& t) { return t.state.keep_above; }
dispatch::Reply title(Target& t) {
    const char* text = gtk_window_get_title(t.window);
    return ordered_json(text ? text : "");
}
dispatch::Reply scale_factor(Target& t) { return static_cast<double>(t.scale); }
dispatch::Reply get_all_windows(Target& t) { return ordered_json(t.call.shell.labels()); }

// GTK counts in logical units and the page gets device pixels: 800 by 600 at scale 2 is answered
// as 1600 by 1200.
dispatch::Reply inner_size(Target& t) {
    int width = 0, height = 0;
    gtk_window_get_size(t.window, &width, &height);
    return size_json(width * t.scale, height * t.scale);
}

// The rectangle includes the window manager's frame, in root coordinates. Without a GdkWindow it
// stays all zeros, and so do the answers built on it.
GdkRectangle frame_of(Target& t) {
    GdkRectangle frame{};
    if (GdkWindow* gdk = gtk_widget_get_window(t.widget)) gdk_window_get_frame_extents(gdk, &frame);
    return frame;
}
dispatch::Reply outer_size(Target& t) {
    GdkRectangle frame = frame_of(t);
    return size_json(frame.width * t.scale, frame.height * t.scale);
}
dispatch::Reply outer_position(Target& t) {
    GdkRectangle frame = frame_of(t);
    return position_json(frame.x * t.scale, frame.y * t.scale);
}
// The origin is that of the window's content, so it differs from outer_position by the frame's
// left and top edges.
dispatch::Reply inner_position(Target& t) {
    int x = 0, y = 0;
    if (GdkWindow* gdk = gtk_widget_get_window(t.widget)) gdk_window_get_origin(gdk, &x, &y);
    return position_json(x * t.scale, y * t.scale);
}

// Close handling concerns the calling view only.
dispatch::Reply set_close_handled(PluginCall& call) {
    dispatch::Args a(call.args, call.cmd);
    VELTO_ARG(handled, a.get<bool>("handled"));
    call.caller.close_handled = handled;
    return nullptr;
}

dispatch::Reply confirm_close(PluginCall& call) {
    if (call.caller.close_pending) {
        // Has to come before the destroy, which runs the destroy handler and through it frees the
        // caller's state.
        call.caller.close_pending = false;
        gtk_widget_destroy(GTK_WIDGET(call.caller.window));  // the caller's state is gone after this
    }
    return nullptr;
}

// Entries through on_window accept a label and may concern another window. The last two go through
// answer, act on the caller alone and carry their own grant. GTK's resizable flag also answers
// is_maximizable.
constexpr bridge::Operation kOperations[] = {
    {"available_monitors", on_window<not_built>},
    {"close", on_window<close>},
    {"create", on_window<not_built>},
    {"current_monitor", on_window<not_built>},
    {"cursor_position", on_window<not_built>},
    {"get_all_windows", on_window<get_all_windows>},
    {"hide", on_window<hide>},
    {"inner_position", on_window<inner_position>},
    {"inner_size", on_window<inner_size>},
    {"internal_toggle_maximize", on_window<toggle_maximize>},
    {"is_always_on_top", on_window<is_always_on_top>},
    {"is_closable", on_window<always>},
    {"is_decorated", on_window<is_decorated>},
    {"is_enabled", on_window<is_enabled>},
    {"is_focused", on_window<is_focused>},
    {"is_fullscreen", on_window<is_fullscreen>},
    {"is_maximizable", on_window<is_resizable>},
    {"is_maximized", on_window<is_maximized>},
    {"is_minimizable", on_window<always>},
    {"is_minimized", on_window<is_minimized>},
    {"is_resizable", on_window<is_resizable>},
    {"is_visible", on_window<is_visible>},
    {"maximize", on_window<maximize>},
    {"minimize", on_window<minimize>},
    {"monitor_from_point", on_window<not_built>},
    {"outer_position", on_window<outer_position>},
    {"outer_size", on_window<outer_size>},
    {"primary_monitor", on_window<not_built>},
    {"scale_factor", on_window<scale_factor>},
    {"set_focus", on_window<set_focus>},
    {"show", on_window<show>},
    {"start_dragging", on_window<start_dragging>},
    {"theme", on_window<not_built>},
    {"title", on_window<title>},
    {"unmaximize", on_window<unmaximize>},
    {"set_close_handled", answer<set_close_handled>, bridge::Grant::Bridge},
    {"confirm_close", answer<confirm_close>, bridge::Grant::Bridge},
};

}  // namespace

constexpr bridge::Plugin kWindowPlugin{"window", kOperations};

}  // namespace velto::app::shell
