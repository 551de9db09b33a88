#include "app/bridge/protocol.hpp"
#include "app/shell/view_state.hpp"
#include "platform/own_windows.hpp"

#include <gdk/gdkx.h>  // after the headers above: its macros (None, Bool) would break them

namespace velto::app::shell {

using nlohmann::ordered_json;

namespace {

std::unexpected<std::string> no_window(std::string_view label) {
    return std::unexpected("Window " + std::string(label) + " not found");
}

void apply_spec(GtkWindow* window, WebKitWebView* view, Shell::ViewState& state, const WindowSpec& spec) {
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_default_size(window, spec.width, spec.height);
    gtk_window_set_decorated(window, spec.decorated);
    gtk_window_set_resizable(window, spec.resizable);
    if (spec.min_width > 0 || spec.min_height > 0) {
        GdkGeometry geometry{};
        geometry.min_width = spec.min_width;
        geometry.min_height = spec.min_height;
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (spec.position) gtk_window_move(window, spec.position->first, spec.position->second);
    if (spec.always_on_top) {
        gtk_window_set_keep_above(window, TRUE);
        state.keep_above = true;
    }
    if (spec.skip_taskbar) {
        gtk_window_set_skip_taskbar_hint(window, TRUE);
        gtk_window_set_skip_pager_hint(window, TRUE);
    }
    if (spec.transparent) {
        GtkWidget* widget = GTK_WIDGET(window);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget)))
            gtk_widget_set_visual(widget, visual);
        gtk_widget_set_app_paintable(widget, TRUE);
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    gtk_window_set_focus_on_map(window, spec.focus);
}

}  // namespace

std::expected<GtkWindow*, std::string> Shell::create_window(const WindowSpec& spec) {
    if (spec.label.empty()) return std::unexpected(std::string("a window needs a label"));
    if (views_.contains(spec.label)) return std::unexpected("a window labelled " + spec.label + " already exists");

    auto state = std::make_unique<ViewState>();
    state->shell = this;
    state->label = spec.label;
    if (!install_bridge(*state)) return std::unexpected(std::string("the bridge's message handler could not be registered"));

    // Windows after the first are related views of the main one: one web process for all,
    // each with its own content manager so the handler knows who is calling.
    WebKitWebView* main_view = view("main");
    GObject* object;
    if (main_view && spec.label != "main") {
        object = G_OBJECT(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main_view, "user-content-manager", state->content, nullptr));
    } else {
        object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", state->content,
                                       "is-controlled-by-automation",
                                       static_cast<gboolean>(options_.automation && spec.label == "main"), nullptr));
    }
    g_object_unref(state->content);  // the view holds it
    state->view = WEBKIT_WEB_VIEW(object);

    state->window = GTK_WINDOW(gtk_window_new(spec.popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL));
    apply_spec(state->window, state->view, *state, spec);
    gtk_container_add(GTK_CONTAINER(state->window), GTK_WIDGET(state->view));
    gtk_widget_show(GTK_WIDGET(state->view));
    connect_view_signals(*state);
    // Screen searches leave Velto's own windows out while they are shown.
    auto own = +[](GtkWidget* w, gpointer shown) {
        GdkWindow* gdk = gtk_widget_get_window(w);
        if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return;
        const auto id = static_cast<platform::WindowId>(gdk_x11_window_get_xid(gdk));
        shown != nullptr ? platform::own_windows::shown(id) : platform::own_windows::hidden(id);
    };
    g_signal_connect(state->window, "map", G_CALLBACK(own), GINT_TO_POINTER(1));
    g_signal_connect(state->window, "unmap", G_CALLBACK(own), nullptr);

    ViewState* s = state.get();
    views_.emplace(spec.label, std::move(state));
    {
        std::lock_guard lock(labels_mutex_);
        live_labels_.insert(spec.label);
    }

    // The page is asked for before the window is shown: a view without accelerated drawing
    // that is mapped first and then told to load now and then waits half a second before it
    // starts the load (seen in about one start in ten, and not with the load asked for first).
    webkit_web_view_load_uri(s->view, page_url(spec.page).c_str());
    if (spec.visible) {
        gtk_widget_show(GTK_WIDGET(s->window));
        if (spec.focus) gtk_window_present(s->window);
    } else {
        gtk_widget_realize(GTK_WIDGET(s->window));  // an X window exists, unmapped, so it can be placed and found
    }
    return s->window;
}

void Shell::forget_window(ViewState* state) {
    std::string label = state->label;
    if (state->content) g_signal_handlers_disconnect_by_data(state->content, state);
    {
        std::lock_guard lock(labels_mutex_);
        live_labels_.erase(label);
    }
    views_.erase(label);
    if (label == "main" && options_.on_main_window_destroyed) options_.on_main_window_destroyed();
}

Shell::ViewState* Shell::state(std::string_view label) const {
    auto it = views_.find(label);
    return it == views_.end() ? nullptr : it->second.get();
}

Shell::ViewState* Shell::state_for_page(std::uint64_t page) const {
    for (const auto& [_, s] : views_)
        if (s->view && webkit_web_view_get_page_id(s->view) == page) return s.get();
    return nullptr;
}

GtkWindow* Shell::window(std::string_view label) const {
    auto* s = state(label);
    return s ? s->window : nullptr;
}

WebKitWebView* Shell::view(std::string_view label) const {
    auto* s = state(label);
    return s ? s->view : nullptr;
}

std::vector<std::string> Shell::labels() const {
    std::vector<std::string> out;
    for (const auto& [label, _] : views_) out.push_back(label);
    return out;
}

// By the page channel when the view's page is on it; else as a script, which costs the UI
// process a script engine of its own for the scripts' results.
void Shell::deliver_to(ViewState& s, std::string_view event, const ordered_json& payload, Delivery& made) {
    if (channel_) {
        if (made.text.empty()) made.text = bridge::event_text(event, payload);
        if (channel_->send_event(webkit_web_view_get_page_id(s.view), made.text)) return;
        // Before its first page is up (the window shown, focused …) a view's events wait for
        // the page to come on the channel, or, should it not, for the end of the load.
        if (!s.loaded_once) {
            if (s.waiting_events.size() == ViewState::kMostWaitingEvents) s.waiting_events.pop_front();
            s.waiting_events.push_back({std::string(event), payload});
            return;
        }
    }
    if (made.script.empty()) made.script = bridge::deliver_script(event, payload);
    webkit_web_view_evaluate_javascript(s.view, made.script.c_str(), static_cast<gssize>(made.script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void Shell::flush_waiting_events(ViewState& s) {
    auto waiting = std::move(s.waiting_events);
    s.waiting_events.clear();
    for (const auto& [event, payload] : waiting) {
        Delivery made;
        deliver_to(s, event, payload, made);
    }
}

void Shell::page_on_channel(std::uint64_t page) {
    if (ViewState* s = state_for_page(page)) flush_waiting_events(*s);
}

void Shell::deliver(std::string_view label, std::string_view event, const ordered_json& payload) {
    auto* s = state(label);
    if (!s) return;
    Delivery made;
    deliver_to(*s, event, payload, made);
}

void Shell::deliver_all(std::string_view event, const ordered_json& payload) {
    Delivery made;
    for (const auto& [_, s] : views_) deliver_to(*s, event, payload, made);
}

std::expected<void, std::string> Shell::request_close(std::string_view label) {
    auto* s = state(label);
    if (!s) return no_window(label);
    gtk_window_close(s->window);  // raises delete-event, which runs the close flow
    return {};
}

std::expected<void, std::string> Shell::start_dragging(std::string_view label) {
    auto* s = state(label);
    if (!s) return no_window(label);
    if (!s->press.held) return {};  // the press is over: nothing to follow
    gtk_window_begin_move_drag(s->window, static_cast<gint>(s->press.button), s->press.x_root, s->press.y_root,
                               s->press.time);
    return {};
}

std::expected<bool, std::string> Shell::toggle_maximized(std::string_view label) {
    auto* s = state(label);
    if (!s) return no_window(label);
    // The window manager answers later; what was asked is the state the page shows now.
    bool maximize = !(s->maximized || gtk_window_is_maximized(s->window));
    if (maximize) gtk_window_maximize(s->window);
    else gtk_window_unmaximize(s->window);
    s->maximized = maximize;
    return maximize;
}

void Shell::show_and_focus(std::string_view label) {
    auto* s = state(label);
    if (!s) return;
    gtk_widget_show(GTK_WIDGET(s->window));
    gtk_window_deiconify(s->window);
    gtk_window_present(s->window);
}

}  // namespace velto::app::shell
