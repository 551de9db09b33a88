/* The page's round trip by the engine's own messages, to set beside the program's: one
 * WebKitGTK view whose page posts a script message with a reply and awaits it, 20 batches of
 * 50 in a row, the reply given at once on the main thread, with nothing between. Prints the
 * median time of a call of the batches, as bench/page.mjs measures the program's own:
 * "round trip by script message, bare view: median <n> us". */
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer user_data) {
    (void)manager;
    (void)user_data;
    char* text = jsc_value_to_string(value);
    if (g_str_has_prefix(text, "result ")) {
        printf("round trip by script message, bare view: median %s us\n", text + 7);
        fflush(stdout);
        gtk_main_quit();
    }
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":[]}");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    g_free(text);
    return TRUE;
}

static const char page[] =
    "<!DOCTYPE html><html><body><script>"
    "async function run() {"
    "  const handler = window.webkit.messageHandlers.floor;"
    "  const call = async () => JSON.parse(await handler.postMessage('{\"cmd\":\"list_active_executions\",\"args\":{}}'));"
    "  for (let i = 0; i < 200; i++) await call();"
    "  const each = [];"
    "  for (let b = 0; b < 20; b++) {"
    "    const start = performance.now();"
    "    for (let i = 0; i < 50; i++) await call();"
    "    each.push(((performance.now() - start) / 50) * 1000);"
    "  }"
    "  each.sort((a, b) => a - b);"
    "  handler.postMessage('result ' + each[10].toFixed(0));"
    "}"
    "setTimeout(run, 500);"
    "</script></body></html>";

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "floor", NULL);
    g_signal_connect(manager, "script-message-with-reply-received::floor", G_CALLBACK(on_message), NULL);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, NULL));
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "http://localhost/");
    gtk_main();
    return 0;
}
