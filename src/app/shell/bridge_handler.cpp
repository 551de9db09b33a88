#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/bridge/acl.hpp"
#include "app/bridge/protocol.hpp"
#include "app/shell/page_channel.hpp"
#include "app/shell/plugin_call.hpp"
#include "app/shell/view_state.hpp"
#include "core/runtime.hpp"

namespace velto::app::shell {

using nlohmann::json;
using nlohmann::ordered_json;
using State = Shell::ViewState;

namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_function(gpointer data) { delete static_cast<std::function<void()>*>(data); }

dispatch::Reply fail(std::string text) { return std::unexpected(ordered_json(std::move(text))); }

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

    void send(const dispatch::Reply& reply) { send(bridge::encode_reply(reply)); }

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

// A large reply crosses as a script the page runs (settle_script), whose argument the engine
// reads as it reads JSON; the message's own reply then names the ticket it was left under.
struct ScriptReply {
    std::shared_ptr<PendingReply> pending;
    // For the text, should the page not take it: the reply value, or the streamed reply.
    std::shared_ptr<const dispatch::Reply> value;
    std::shared_ptr<const dispatch::StreamedReply> streamed;
    std::string ticket;

    std::string text() const { return streamed ? bridge::encode_reply(*streamed) : bridge::encode_reply(*value); }
};

std::string next_ticket() {
    static std::atomic<std::uint64_t> counter{0};
    return std::to_string(counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

// A reply value of tens of megabytes takes a while to free: not on the UI thread.
template <class T>
void free_elsewhere(std::shared_ptr<T> held) {
    if (!held) return;
    core::runtime::spawn_tracked([held = std::move(held)]() mutable { held.reset(); });
}

void release(ScriptReply& job) {
    free_elsewhere(std::move(job.value));
    free_elsewhere(std::move(job.streamed));
}

void script_reply_done(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ScriptReply> job(static_cast<ScriptReply*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool kept = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    // The page did not take it (it was reloaded, or the transport is another): the text goes
    // the ordinary way, so the caller still gets its one answer.
    if (kept) job->pending->send(R"({"ticket":")" + job->ticket + R"("})");
    else job->pending->send(job->text());
    release(*job);
}

void settle_by_script(WebKitWebView* view, ScriptReply* job, std::shared_ptr<std::string> script) {
    // The engine copies the script before this returns.
    webkit_web_view_evaluate_javascript(view, script->data(), static_cast<gssize>(script->size()), nullptr, nullptr, nullptr,
                                        script_reply_done, job);
    free_elsewhere(std::move(script));
}

// Answers a call, on the command's thread: written out there, so a large reply does not hold
// the windows up, and handed to the UI thread.
void answer(Shell* shell, const std::string& label, std::shared_ptr<PendingReply> pending, std::optional<std::string> script,
            ScriptReply job, const std::function<std::string()>& text) {
    if (script) {
        job.pending = std::move(pending);
        auto held = std::make_shared<ScriptReply>(std::move(job));
        auto sent = std::make_shared<std::string>(std::move(*script));
        shell->post_to_ui([shell, label, held = std::move(held), sent = std::move(sent)]() mutable {
            WebKitWebView* view = shell->view(label);
            if (!view) {
                held->pending->send(held->text());
                release(*held);
                return;
            }
            settle_by_script(view, new ScriptReply(std::move(*held)), std::move(sent));
        });
        return;
    }
    shell->post_to_ui([pending = std::move(pending), text = text()] { pending->send(text); });
}

// Where one call's answer goes: the reply of the script message it came in, or the page
// channel it came by.
struct Way {
    std::shared_ptr<PendingReply> pending;
    std::optional<PageChannel::Answer> channel;

    // An answer made on the UI thread before the call went anywhere: small, sent at once.
    void refuse(std::string text) const {
        if (pending) pending->send(fail(std::move(text)));
        else channel->reply(bridge::encode_reply(fail(std::move(text))));
    }
};

// On the command's thread (or the UI thread, for a shell operation): the channel's answer is
// written out and sent from here, the script message's handed to the UI thread.
template <class Value>
void answer_by(Shell* shell, const std::string& label, Way way, std::shared_ptr<const Value> value, ScriptReply job) {
    if (way.channel) {
        if (auto box = bridge::settle_box(*value)) way.channel->box(*box);
        else way.channel->reply(bridge::encode_reply(*value));
        job = {};
        free_elsewhere(std::move(value));
        return;
    }
    job.ticket = next_ticket();
    auto script = bridge::settle_script(*value, job.ticket);
    answer(shell, label, std::move(way.pending), std::move(script), std::move(job),
           [&] { return bridge::encode_reply(*value); });
}

// One call from the page of `state`'s view, as the JSON text its transport wrote (nothing
// when the message was not text).
void take_call(State* state, const char* text, Way way) {
    // The handler is reachable from any document the view shows; only our own pages may use it.
    const char* uri = webkit_web_view_get_uri(state->view);
    if (!uri || !is_our_origin(uri)) return way.refuse(std::string(bridge::kNotOurPage));
    // The transport posts the message as JSON text it wrote itself.
    auto call = text ? bridge::parse_bridge_message(text) : std::unexpected(std::string(bridge::kMalformedMessage));
    if (!call) return way.refuse(call.error());
    // Every frame of the view can reach the handler; only the top frame's transport holds
    // the key.
    if (call->key != state->sender_key) return way.refuse(std::string(bridge::kNotOurPage));
    Shell* shell = state->shell;
    std::string label = state->label;
    // The posted job takes the reply object with it: released there, on the UI thread, it
    // goes at once, where a last release on the command's thread would wake the UI thread
    // once more after every answer. The two ways of answering share the one slot, so the
    // way not taken holds no reference to it.
    auto slot = std::make_shared<std::optional<Way>>(std::move(way));
    shell->handle_call(
        label, std::move(call->cmd), std::move(call->args),
        [shell, slot, label](dispatch::Reply r) {
            if (!*slot) return;  // answered already
            Way taken = std::move(**slot);
            slot->reset();
            auto value = std::make_shared<const dispatch::Reply>(std::move(r));
            answer_by(shell, label, std::move(taken), value, ScriptReply{nullptr, value, nullptr, {}});
        },
        [shell, slot, label](std::shared_ptr<const dispatch::StreamedReply> streamed) {
            if (!*slot || !streamed) return;  // answered already
            Way taken = std::move(**slot);
            slot->reset();
            answer_by(shell, label, std::move(taken), streamed, ScriptReply{nullptr, nullptr, streamed, {}});
        });
}

gboolean script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* state = static_cast<State*>(data);
    Way way{std::make_shared<PendingReply>(reply, jsc_value_get_context(value)), std::nullopt};
    char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    take_call(state, text, std::move(way));
    g_free(text);
    return TRUE;
}

}  // namespace

bool install_bridge(State& state) {
    state.sender_key = bridge::new_sender_key();
    state.content = webkit_user_content_manager_new();
    const char* allow[] = {"velto://localhost/*", nullptr};
    std::string transport = bridge::transport_script(state.label, state.sender_key);
    WebKitUserScript* script = webkit_user_script_new(transport.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(state.content, script);
    webkit_user_script_unref(script);
    std::string handler(bridge::kMessageHandlerName);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(state.content, handler.c_str(), nullptr)) {
        g_object_unref(state.content);
        state.content = nullptr;
        return false;
    }
    g_signal_connect(state.content, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(script_message),
                     &state);
    return true;
}

void take_channel_call(Shell& shell, std::uint64_t page, const std::string& text, PageChannel::Answer answer) {
    State* state = shell.state_for_page(page);
    Way way{nullptr, std::move(answer)};
    if (!state) return way.refuse(std::string(bridge::kNotOurPage));
    take_call(state, text.c_str(), std::move(way));
}

void Shell::handle_call(std::string_view label, std::string cmd, json args, Respond reply, StreamedRespond streamed) {
    auto* caller = state(label);
    if (!caller) {
        reply(fail("Window " + std::string(label) + " not found"));
        return;
    }
    if (bridge::is_plugin_command(cmd)) {
        handle_plugin_call(*caller, cmd, std::move(args), std::move(reply));
        return;
    }
    if (!command_handler_) {
        reply(fail(bridge::command_not_found(cmd)));
        return;
    }
    // The handler may take the reply even for a name it does not know.
    auto shared = std::make_shared<Respond>(std::move(reply));
    bool known = command_handler_(
        cmd, std::move(args), [shared](dispatch::Reply r) { (*shared)(std::move(r)); }, std::move(streamed));
    if (!known) (*shared)(fail(bridge::command_not_found(cmd)));
}

void Shell::handle_plugin_call(ViewState& caller, const std::string& cmd, json args, Respond reply) {
    auto name = bridge::split_plugin_command(cmd);
    const bridge::Plugin* plugin = name ? bridge::find_plugin(name->plugin) : nullptr;
    const bridge::Operation* op = plugin ? bridge::find_operation(*plugin, name->operation) : nullptr;
    if (!op || bridge::check_access(cmd, caller.label) == bridge::Access::Refused) {
        reply(fail(bridge::not_allowed_by_acl(cmd)));
        return;
    }
    if (!op->run) {
        reply(fail(bridge::not_available_yet(cmd)));
        return;
    }
    PluginCall call{*this, caller, *plugin, *op, cmd, std::move(args), std::move(reply)};
    op->run(call);
}

void run_route(PluginCall& call) {
    const PluginRoute* route = call.shell.plugin_route(call.plugin.name);
    if (!route) return call.reply(fail(bridge::not_available_yet(call.cmd)));
    (*route)(call.operation.name, std::move(call.args), call.caller.window, std::move(call.reply));
}

void run_route_later(PluginCall& call) {
    const PluginRoute* route = call.shell.plugin_route(call.plugin.name);
    if (!route) return call.reply(fail(bridge::not_available_yet(call.cmd)));
    Shell* shell = &call.shell;
    auto* job = new std::function<void()>([shell, route = *route, operation = call.operation.name, label = call.caller.label,
                                           args = std::move(call.args), reply = std::move(call.reply)]() mutable {
        route(operation, std::move(args), shell->window(label), std::move(reply));
    });
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_once, job, delete_function);
}

}  // namespace velto::app::shell
