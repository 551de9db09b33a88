// The module the shell loads into each of its web processes: the page's end of the page
// channel. It connects to the shell's socket named in its start-up data and hands the
// transport of each of Velto's top frames one function, "__veltoChannel", that sends a call
// text and later passes the reply to a callback, as a script message with a reply would, but
// straight to the shell: no hop through the engine's own message threads on either side.
// Without the socket the function is not given, and the transport uses the script-message
// handler. The shell's events for the page come the same way, once the page has said so.

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

#include "app/bridge/channel_frames.hpp"

namespace {

using velto::app::bridge::channel::encode_frame;
using velto::app::bridge::channel::Frame;
using velto::app::bridge::channel::FrameKind;
using velto::app::bridge::channel::FrameReader;
using velto::app::bridge::channel::Outbox;

constexpr char kFunctionName[] = "__veltoChannel";
constexpr char kPagePrefix[] = "velto://localhost/";
constexpr char kGone[] = R"({"ok":false,"error":"The Velto shell is not reachable from this page"})";

struct Channel {
    int fd = -1;
    FrameReader reader;
    Outbox out;
    guint in_watch = 0;
    guint out_watch = 0;
    std::uint32_t last_call = 0;
    std::unordered_map<std::uint32_t, JSCValue*> waiting;  // callbacks, by call number
};

Channel channel;
WebKitWebExtension* module = nullptr;

bool ours(WebKitFrame* frame) {
    const char* uri = webkit_frame_get_uri(frame);
    return uri && std::strncmp(uri, kPagePrefix, sizeof kPagePrefix - 1) == 0;
}

// The main world of each page's top document while it is one of ours, by page number.
std::unordered_map<std::uint64_t, JSCContext*> documents;

void forget_document(std::uint64_t page_id) {
    auto found = documents.find(page_id);
    if (found == documents.end()) return;
    g_object_unref(found->second);
    documents.erase(found);
}

// An event for one page: handed to its transport as the script the shell would run did.
void deliver(std::uint64_t page_id, const std::string& text) {
    auto found = documents.find(page_id);
    if (found == documents.end()) return;
    if (!webkit_web_extension_get_page(module, page_id)) return forget_document(page_id);
    JSCContext* context = found->second;
    JSCValue* transport = jsc_context_get_value(context, "__VELTO__");
    JSCValue* event = jsc_value_new_from_json(context, text.c_str());
    if (jsc_value_is_object(transport) && event && jsc_value_is_array(event)) {
        JSCValue* name = jsc_value_object_get_property_at_index(event, 0);
        JSCValue* payload = jsc_value_object_get_property_at_index(event, 1);
        JSCValue* result =
            jsc_value_object_invoke_method(transport, "deliver", JSC_TYPE_VALUE, name, JSC_TYPE_VALUE, payload, G_TYPE_NONE);
        if (result) g_object_unref(result);
        g_object_unref(payload);
        g_object_unref(name);
    }
    if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
    if (event) g_object_unref(event);
    g_object_unref(transport);
}

void answer(JSCValue* callback, const char* text, bool box) {
    JSCContext* context = jsc_value_get_context(callback);
    JSCValue* result = jsc_value_function_call(callback, G_TYPE_STRING, text, G_TYPE_BOOLEAN, box, G_TYPE_NONE);
    if (result) g_object_unref(result);
    if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
    g_object_unref(callback);
}

void close_channel() {
    if (channel.fd < 0) return;
    if (channel.in_watch) g_source_remove(channel.in_watch);
    if (channel.out_watch) g_source_remove(channel.out_watch);
    channel.in_watch = channel.out_watch = 0;
    ::close(channel.fd);
    channel.fd = -1;
    auto waiting = std::move(channel.waiting);
    channel.waiting.clear();
    for (auto& [_, callback] : waiting) answer(callback, kGone, false);
}

gboolean writable(gint, GIOCondition, gpointer) {
    if (!channel.out.flush(channel.fd)) {
        channel.out_watch = 0;
        close_channel();
        return G_SOURCE_REMOVE;
    }
    if (channel.out.pending()) return G_SOURCE_CONTINUE;
    channel.out_watch = 0;
    return G_SOURCE_REMOVE;
}

bool send(std::string bytes) {
    if (!channel.out.send(channel.fd, std::move(bytes))) {
        close_channel();
        return false;
    }
    if (channel.out.pending() && !channel.out_watch)
        channel.out_watch = g_unix_fd_add(channel.fd, G_IO_OUT, writable, nullptr);
    return true;
}

void take(Frame frame) {
    if (frame.kind == FrameKind::Event) return deliver(frame.page, frame.text);
    if (frame.kind != FrameKind::Reply && frame.kind != FrameKind::Box) return;
    auto found = channel.waiting.find(frame.call);
    if (found == channel.waiting.end()) return;
    JSCValue* callback = found->second;
    channel.waiting.erase(found);
    answer(callback, frame.text.c_str(), frame.kind == FrameKind::Box);
}

gboolean readable(gint fd, GIOCondition condition, gpointer) {
    char bytes[256 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n > 0) {
            channel.reader.feed(bytes, static_cast<std::size_t>(n));
            while (auto frame = channel.reader.next()) take(std::move(*frame));
            if (channel.fd < 0) return G_SOURCE_REMOVE;
            if (!channel.reader.broken()) continue;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !(condition & (G_IO_HUP | G_IO_ERR))) {
            return G_SOURCE_CONTINUE;
        }
        channel.in_watch = 0;
        close_channel();
        return G_SOURCE_REMOVE;
    }
}

// __veltoChannel(text, callback): true when the call was sent; callback(reply, isBox) follows.
gboolean post(const char* text, JSCValue* callback, gpointer page) {
    if (channel.fd < 0 || !text || !callback || !jsc_value_is_function(callback)) return FALSE;
    std::uint32_t call = ++channel.last_call;
    if (call == 0) call = ++channel.last_call;
    const auto page_id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(page));
    if (!send(encode_frame(FrameKind::Call, call, page_id, text))) return FALSE;
    // No reply is read before this returns: the socket is read on this thread.
    channel.waiting.emplace(call, JSC_VALUE(g_object_ref(callback)));
    return TRUE;
}

void window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (channel.fd < 0 || !webkit_frame_is_main_frame(frame)) return;
    const std::uint64_t page_id = webkit_web_page_get_id(page);
    forget_document(page_id);  // the document before this one
    if (!ours(frame)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto id = reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(page_id));
    JSCValue* function = jsc_value_new_function(context, kFunctionName, G_CALLBACK(post), id, nullptr, G_TYPE_BOOLEAN, 2,
                                                G_TYPE_STRING, JSC_TYPE_VALUE);
    // Configurable, so that the transport can take it away from the page's own scripts.
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, kFunctionName, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
    g_object_unref(global);
    g_object_unref(function);
    documents.emplace(page_id, context);  // takes the reference
    // From now on the page's events come this way too.
    send(encode_frame(FrameKind::Page, 0, page_id, ""));
}

bool connect_to(const char* name) {
    auto address = velto::app::bridge::channel::abstract_socket(name);
    if (!address) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, address->get(), address->size) != 0) {
        ::close(fd);
        return false;
    }
    if (!g_unix_set_fd_nonblocking(fd, TRUE, nullptr)) {
        ::close(fd);
        return false;
    }
    channel.fd = fd;
    return true;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
    module = extension;
    auto* variant = const_cast<GVariant*>(data);
    if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE("(ss)"))) return;
    const char* name = nullptr;
    const char* token = nullptr;
    g_variant_get(variant, "(&s&s)", &name, &token);
    if (!connect_to(name)) return;
    if (!send(encode_frame(FrameKind::Hello, 0, 0, token))) return;
    channel.in_watch = g_unix_fd_add(channel.fd, G_IO_IN, readable, nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(window_object_cleared), nullptr);
}
