#include "shell/shell.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <cstdio>
#include <future>

#include "assets/asset_server.hpp"
#include "bridge/protocol.hpp"
#include "shell/navigation.hpp"
#include "shell/paths.hpp"
#include "shell/shell_log.hpp"
#include "shell/view_state.hpp"

namespace velto::shell {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

void run_function(gpointer data) { (*static_cast<std::function<void()>*>(data))(); }

gboolean run_once(gpointer data) {
    run_function(data);
    return G_SOURCE_REMOVE;
}

void delete_function(gpointer data) { delete static_cast<std::function<void()>*>(data); }

ordered_json error_text(std::string text) { return ordered_json(std::move(text)); }

dispatch::Reply fail(std::string text) { return std::unexpected(error_text(std::move(text))); }

// One page request waiting for its answer. The reply object may only be touched on the UI
// thread, so the last owner hands the release there.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~PendingReply() {
        auto* reply = reply_;
        auto* context = context_;
        auto* release = new std::function<void()>([reply, context] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, release, delete_function);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void send(const dispatch::Reply& reply) { send(encode_reply(reply)); }

    // The reply as encode_reply wrote it. Text, not a value: a value made here would reach
    // the page with its members in an order of the engine's choosing, and costs far more to
    // carry across for a large reply. The text is ASCII, which the engine takes as it is.
    void send(const std::string& text) {
        if (sent_) return;
        sent_ = true;
        GBytes* bytes = g_bytes_new_static(text.data(), text.size());  // copied by the engine
        JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    bool sent_ = false;
};

}  // namespace

std::string page_url(std::string_view page) {
    if (page.empty() || page == "index.html" || page == "/") return std::string(kOrigin) + "/";
    while (!page.empty() && page.front() == '/') page.remove_prefix(1);
    return std::string(kOrigin) + "/" + std::string(page);
}

bool is_our_origin(std::string_view uri) {
    if (uri.substr(0, kOrigin.size()) != kOrigin) return false;
    uri.remove_prefix(kOrigin.size());
    return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

// ---- GTK and WebKit callbacks ---------------------------------------------------------------

struct ShellCallbacks {
    static void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
        auto* shell = static_cast<Shell*>(data);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        std::optional<ServedAsset> asset;
        if (shell->options_.assets) asset = resolve_asset(*shell->options_.assets, uri_path(uri ? uri : ""));
        if (!asset) {
            GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Asset not found: %s", uri ? uri : "");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        auto* body = new std::string(std::move(asset->body));
        GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                   [](gpointer p) { delete static_cast<std::string*>(p); }, body);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response =
            webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        // The loader takes the type from the response; a fetch() of the page sees only the headers.
        soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
        // Module scripts load with crossorigin; the custom scheme counts as cross-origin.
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
        webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer data) {
        auto* shell = static_cast<Shell*>(data);
        return shell->view("main");
    }

    static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "Velto");
        webkit_application_info_set_version(info, 0, 3, 0);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), data);
    }

    static gboolean script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer data) {
        auto* state = static_cast<Shell::ViewState*>(data);
        auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
        // The handler is reachable from any document the view shows; only our own pages may use it.
        const char* uri = webkit_web_view_get_uri(state->view);
        if (!uri || !is_our_origin(uri)) {
            pending->send(fail(std::string(kNotOurPage)));
            return TRUE;
        }
        // The transport posts the message as JSON text it wrote itself.
        char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
        auto call = text ? parse_bridge_message(text) : std::unexpected(std::string(kMalformedMessage));
        g_free(text);
        if (!call) {
            pending->send(fail(call.error()));
            return TRUE;
        }
        // Every frame of the view can reach the handler; only the top frame's transport
        // holds the key.
        if (call->key != state->sender_key) {
            pending->send(fail(std::string(kNotOurPage)));
            return TRUE;
        }
        Shell* shell = state->shell;
        shell->handle_call(state->label, std::move(call->cmd), std::move(call->args),
                           [shell, pending](dispatch::Reply r) {
                               // Written out where the command ran: a large reply neither holds
                               // the windows up nor is freed on their thread.
                               std::string text = encode_reply(r);
                               r = {};
                               shell->post_to_ui([pending, text = std::move(text)] { pending->send(text); });
                           });
        return TRUE;
    }

    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) {
        NavigationVerdict verdict;
        std::string uri;
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            verdict = judge_navigation(NavigationKind::Response, "",
                                       webkit_response_policy_decision_is_main_frame_main_resource(response), false);
        } else {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            uri = target ? target : "";
            verdict = judge_navigation(type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationKind::NewWindow
                                                                                             : NavigationKind::Navigation,
                                       uri, false, webkit_navigation_action_is_user_gesture(action));
        }
        if (verdict.allow) return FALSE;  // WebKit goes on as usual
        webkit_policy_decision_ignore(decision);
        if (verdict.open_outside) {
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
                log_error("Failed to open " + uri + " in the default browser: " +
                          (error ? error->message : "unknown error"));
                if (error) g_error_free(error);
            }
        }
        return TRUE;
    }

    static GtkWidget* create_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    static gboolean context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
        return TRUE;  // no browser menu in the program's windows
    }

    static void process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
        auto* state = static_cast<Shell::ViewState*>(data);
        state->process_gone = true;
        const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED             ? "crashed"
                          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                           : "was terminated";
        log_error("The web process of window " + state->label + " " + why + "; reloading the page");
        state->close_pending = false;
        webkit_web_view_reload(view);
    }

    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* state = static_cast<Shell::ViewState*>(data);
        if (event == WEBKIT_LOAD_COMMITTED) {
            state->process_gone = false;
            // A new document has not said yet whether it holds closes back.
            state->close_handled = false;
            state->close_pending = false;
        }
        // One line when the main page is first up: it marks the end of start-up in the log
        // (and is what the start-up benchmark waits for).
        if (event == WEBKIT_LOAD_FINISHED && state->label == "main" && !state->shell->main_loaded_) {
            state->shell->main_loaded_ = true;
            log_system("Main window page loaded");
        }
    }

    static gboolean button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* state = static_cast<Shell::ViewState*>(data);
        if (event->type == GDK_BUTTON_PRESS) {
            state->press.button = event->button;
            state->press.x_root = static_cast<gint>(event->x_root);
            state->press.y_root = static_cast<gint>(event->y_root);
            state->press.time = event->time;
            state->press.held = true;
        }
        return FALSE;
    }

    static gboolean button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* state = static_cast<Shell::ViewState*>(data);
        if (event->button == state->press.button) state->press.held = false;
        return FALSE;
    }

    static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
        auto* state = static_cast<Shell::ViewState*>(data);
        if (!state->close_handled || state->process_gone) return FALSE;  // closes at once
        state->close_pending = true;
        state->shell->deliver(state->label, "velto://close-requested", nullptr);
        return TRUE;
    }

    static void active_changed(GObject* window, GParamSpec*, gpointer data) {
        auto* state = static_cast<Shell::ViewState*>(data);
        state->shell->deliver(state->label, "velto://focus-changed",
                              static_cast<bool>(gtk_window_is_active(GTK_WINDOW(window))));
    }

    static gboolean window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
        auto* state = static_cast<Shell::ViewState*>(data);
        if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
            state->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        if (event->changed_mask & GDK_WINDOW_STATE_ABOVE)
            state->keep_above = (event->new_window_state & GDK_WINDOW_STATE_ABOVE) != 0;
        return FALSE;
    }

    static void destroyed(GtkWidget*, gpointer data) {
        auto* state = static_cast<Shell::ViewState*>(data);
        state->shell->forget_window(state);
    }
};

// ---- Shell ---------------------------------------------------------------------------------

Shell::Shell(ShellOptions options) : options_(std::move(options)), ui_thread_(std::this_thread::get_id()) {
    std::string data_dir = options_.web_data_dir.string();
    std::string cache_dir = options_.web_cache_dir.string();
    if (!data_dir.empty()) (void)make_private_folder(options_.web_data_dir);  // WebKit would make it 0755
    data_manager_ = webkit_website_data_manager_new("base-data-directory", data_dir.empty() ? nullptr : data_dir.c_str(),
                                                    "base-cache-directory",
                                                    cache_dir.empty() ? nullptr : cache_dir.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
    // Every page is served from memory by our own scheme: a browser's memory and page caches
    // would only keep second copies of it.
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context_, "velto", ShellCallbacks::serve_asset, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, "velto");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "velto");
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(ShellCallbacks::automation_started), this);
    }
}

Shell::~Shell() {
    options_.on_main_window_destroyed = nullptr;
    // Windows go first: their handlers point into this object.
    while (!views_.empty()) {
        GtkWindow* window = views_.begin()->second->window;
        gtk_widget_destroy(GTK_WIDGET(window));  // forget_window erases the entry
    }
    if (context_) g_object_unref(context_);
    if (data_manager_) g_object_unref(data_manager_);
}

std::expected<void, std::string> Shell::emit(std::string_view event, const ordered_json& payload) {
    post_to_ui([this, event = std::string(event), payload] { deliver_all(event, payload); });
    return {};
}

std::expected<void, std::string> Shell::emit_to(std::string_view label, std::string_view event,
                                                const ordered_json& payload) {
    {
        std::lock_guard lock(labels_mutex_);
        if (!live_labels_.contains(label)) return std::unexpected("Window " + std::string(label) + " not found");
    }
    post_to_ui([this, label = std::string(label), event = std::string(event), payload] {
        deliver(label, event, payload);
    });
    return {};
}

std::expected<std::filesystem::path, std::string> Shell::app_data_dir() const {
    if (!options_.app_data_dir) return std::unexpected(std::string("the application-data folder is unknown"));
    return options_.app_data_dir();
}

void Shell::post_to_ui(std::function<void()> fn) {
    auto* job = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, job, delete_function);
}

void Shell::run_on_ui(const std::function<void()>& fn) {
    if (is_ui_thread()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    post_to_ui([&fn, &done] {
        try {
            fn();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();  // rethrows what fn threw, on the caller's thread
}

void Shell::exit(int code) {
    if (options_.flush_log) options_.flush_log();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

std::expected<GtkWindow*, std::string> Shell::create_window(const WindowSpec& spec) {
    if (spec.label.empty()) return std::unexpected(std::string("a window needs a label"));
    if (views_.contains(spec.label)) return std::unexpected("a window labelled " + spec.label + " already exists");

    auto state = std::make_unique<ViewState>();
    state->shell = this;
    state->label = spec.label;
    state->sender_key = new_sender_key();
    state->content = webkit_user_content_manager_new();
    const char* allow[] = {"velto://localhost/*", nullptr};
    std::string transport = transport_script(spec.label, state->sender_key);
    WebKitUserScript* script = webkit_user_script_new(transport.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(state->content, script);
    webkit_user_script_unref(script);
    std::string handler(kMessageHandlerName);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(state->content, handler.c_str(),
                                                                                nullptr)) {
        g_object_unref(state->content);
        return std::unexpected(std::string("the bridge's message handler could not be registered"));
    }
    g_signal_connect(state->content, ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(ShellCallbacks::script_message), state.get());

    // Windows after the first are related views of the main one: one web process for all,
    // each with its own content manager so the handler knows who is calling.
    WebKitWebView* main_view = view("main");
    GObject* object;
    if (main_view && spec.label != "main") {
        object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main_view, "user-content-manager",
                                       state->content, nullptr));
    } else {
        object = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                       state->content, "is-controlled-by-automation",
                                       static_cast<gboolean>(options_.automation && spec.label == "main"), nullptr));
    }
    g_object_unref(state->content);  // the view holds it
    state->view = WEBKIT_WEB_VIEW(object);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    state->window = GTK_WINDOW(window);
    gtk_window_set_title(state->window, spec.title.c_str());
    gtk_window_set_default_size(state->window, spec.width, spec.height);
    gtk_window_set_decorated(state->window, spec.decorated);
    gtk_window_set_resizable(state->window, spec.resizable);
    if (spec.min_width > 0 || spec.min_height > 0) {
        GdkGeometry geometry{};
        geometry.min_width = spec.min_width;
        geometry.min_height = spec.min_height;
        gtk_window_set_geometry_hints(state->window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    if (spec.position) gtk_window_move(state->window, spec.position->first, spec.position->second);
    if (spec.always_on_top) {
        gtk_window_set_keep_above(state->window, TRUE);
        state->keep_above = true;
    }
    if (spec.skip_taskbar) {
        gtk_window_set_skip_taskbar_hint(state->window, TRUE);
        gtk_window_set_skip_pager_hint(state->window, TRUE);
    }
    if (spec.transparent) {
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
            gtk_widget_set_visual(window, visual);
        gtk_widget_set_app_paintable(window, TRUE);
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(state->view, &clear);
    }
    gtk_window_set_focus_on_map(state->window, spec.focus);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(state->view));
    gtk_widget_show(GTK_WIDGET(state->view));

    ViewState* s = state.get();
    g_signal_connect(state->view, "decide-policy", G_CALLBACK(ShellCallbacks::decide_policy), s);
    g_signal_connect(state->view, "create", G_CALLBACK(ShellCallbacks::create_view), s);
    g_signal_connect(state->view, "context-menu", G_CALLBACK(ShellCallbacks::context_menu), s);
    g_signal_connect(state->view, "web-process-terminated", G_CALLBACK(ShellCallbacks::process_terminated), s);
    g_signal_connect(state->view, "load-changed", G_CALLBACK(ShellCallbacks::load_changed), s);
    g_signal_connect(state->view, "button-press-event", G_CALLBACK(ShellCallbacks::button_press), s);
    g_signal_connect(state->view, "button-release-event", G_CALLBACK(ShellCallbacks::button_release), s);
    g_signal_connect(window, "delete-event", G_CALLBACK(ShellCallbacks::delete_event), s);
    g_signal_connect(window, "notify::is-active", G_CALLBACK(ShellCallbacks::active_changed), s);
    g_signal_connect(window, "window-state-event", G_CALLBACK(ShellCallbacks::window_state), s);
    g_signal_connect(window, "destroy", G_CALLBACK(ShellCallbacks::destroyed), s);

    views_.emplace(spec.label, std::move(state));
    {
        std::lock_guard lock(labels_mutex_);
        live_labels_.insert(spec.label);
    }

    if (spec.visible) {
        gtk_widget_show(window);
        if (spec.focus) gtk_window_present(s->window);
    } else {
        gtk_widget_realize(window);  // an X window exists, unmapped, so it can be placed and found
    }
    webkit_web_view_load_uri(s->view, page_url(spec.page).c_str());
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

void Shell::deliver(std::string_view label, std::string_view event, const ordered_json& payload) {
    auto* s = state(label);
    if (!s) return;
    std::string script = deliver_script(event, payload);
    webkit_web_view_evaluate_javascript(s->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void Shell::deliver_all(std::string_view event, const ordered_json& payload) {
    std::string script = deliver_script(event, payload);
    for (const auto& [_, s] : views_)
        webkit_web_view_evaluate_javascript(s->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
}

std::expected<void, std::string> Shell::request_close(std::string_view label) {
    auto* s = state(label);
    if (!s) return std::unexpected("Window " + std::string(label) + " not found");
    gtk_window_close(s->window);  // raises delete-event, which runs the close flow
    return {};
}

std::expected<void, std::string> Shell::start_dragging(std::string_view label) {
    auto* s = state(label);
    if (!s) return std::unexpected("Window " + std::string(label) + " not found");
    if (!s->press.held) return {};  // the press is over: nothing to follow
    gtk_window_begin_move_drag(s->window, static_cast<gint>(s->press.button), s->press.x_root, s->press.y_root,
                               s->press.time);
    return {};
}

std::expected<bool, std::string> Shell::toggle_maximized(std::string_view label) {
    auto* s = state(label);
    if (!s) return std::unexpected("Window " + std::string(label) + " not found");
    // The window manager answers later; what was asked is the state the page shows now.
    bool maximize = !(s->maximized || gtk_window_is_maximized(s->window));
    if (maximize)
        gtk_window_maximize(s->window);
    else
        gtk_window_unmaximize(s->window);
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

void Shell::handle_call(std::string_view label, std::string cmd, json args,
                        std::function<void(dispatch::Reply)> reply) {
    auto* caller = state(label);
    if (!caller) {
        reply(fail("Window " + std::string(label) + " not found"));
        return;
    }
    if (is_plugin_command(cmd)) {
        handle_plugin_call(*caller, cmd, args, std::move(reply));
        return;
    }
    if (!command_handler_) {
        reply(fail(command_not_found(cmd)));
        return;
    }
    // The reply may be consumed by the handler, so keep a way to answer an unknown name.
    auto shared = std::make_shared<std::function<void(dispatch::Reply)>>(std::move(reply));
    bool known = command_handler_(cmd, std::move(args), [shared](dispatch::Reply r) { (*shared)(std::move(r)); });
    if (!known) (*shared)(fail(command_not_found(cmd)));
}

}  // namespace velto::shell
