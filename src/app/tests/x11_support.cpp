/*
 * Lets a test written as plain sequential code drive GTK and WebKit. Everything rests on
 * run_until, which turns the default main context; call_js and wait_loaded use it because WebKit's
 * answers arrive only while that loop runs. X11Session::get() has to come before any of them, as
 * it opens the display.
 */
#include "x11_support.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace velto::test {

X11Session::X11Session() {
    // GDK reads this when it is initialised, so it has to be set before gtk_init_check; it
    // replaces any value already there.
    setenv("GDK_BACKEND", "x11", 1);
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("GTK could not open the Xvfb display");
}

X11Session& X11Session::get() {
    static X11Session session;
    return session;
}

bool run_until(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before the clock, so it gets at least one try even with a deadline
    // of zero.
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // Wake up now and then so a condition set by another thread is seen.
        GSource* wake = g_timeout_source_new(20);
        g_source_set_callback(
            wake, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(wake, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        // Another event may have ended the iteration first; the unused timer must then be removed,
        // or one would pile up with each turn.
        g_source_destroy(wake);
        g_source_unref(wake);
    }
    return true;
}

ScriptResult call_js(WebKitWebView* view, const std::string& body, std::chrono::milliseconds deadline) {
    struct Wait {
        bool done = false;
        ScriptResult result;
    } wait;
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* w = static_cast<Wait*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
            if (value) {
                char* json = jsc_value_to_json(value, 0);
                w->result.json = json ? std::string(json) : std::string("undefined");
                g_free(json);
                g_object_unref(value);
            } else {
                w->result.error = error ? error->message : "unknown error";
                if (error) g_error_free(error);
            }
            w->done = true;
        },
        &wait);
    // If the answer comes after this, json may be filled while error still says "timed out".
    if (!run_until([&] { return wait.done; }, deadline)) wait.result.error = "timed out";
    // A late callback must not write into this frame: keep iterating until it came.
    run_until([&] { return wait.done; }, std::chrono::seconds(5));
    return wait.result;
}

bool wait_loaded(WebKitWebView* view, std::chrono::milliseconds deadline) {
    return run_until(
        [view] {
            const char* uri = webkit_web_view_get_uri(view);
            // The address is checked too, because a view that has not begun to load also reports
            // that it is not loading.
            return uri && std::string_view(uri).starts_with("velto://localhost") && !webkit_web_view_is_loading(view);
        },
        deadline);
}

}  // namespace velto::test
