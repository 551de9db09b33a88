/* The floor for start-up and memory figures: one GTK window with a WebKitWebView showing a
 * one-line page from a custom scheme, plus optional related views (as Velto's run-time
 * windows are). Prints "loaded" on standard output when the first view has finished loading. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static void serve(WebKitURISchemeRequest* request, gpointer user_data) {
    (void)user_data;
    static const char page[] = "<!DOCTYPE html><html><body><p>minimal</p></body></html>";
    GInputStream* stream = g_memory_input_stream_new_from_data(page, sizeof page - 1, NULL);
    webkit_uri_scheme_request_finish(request, stream, sizeof page - 1, "text/html");
    g_object_unref(stream);
}

static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer user_data) {
    (void)view;
    (void)user_data;
    static gboolean reported = FALSE;
    if (event == WEBKIT_LOAD_FINISHED && !reported) {
        reported = TRUE;
        printf("loaded\n");
        fflush(stdout);
    }
}

int main(int argc, char** argv) {
    int extra_views = 0;
    for (int i = 1; i + 1 < argc; i++)
        if (strcmp(argv[i], "--related-views") == 0) extra_views = atoi(argv[i + 1]);
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "min", serve, NULL, NULL);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), NULL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, "min://localhost/");

    for (int i = 0; i < extra_views; i++) {
        GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* related = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, NULL));
        gtk_container_add(GTK_CONTAINER(w), related);
        gtk_widget_realize(w);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(related), "min://localhost/");
    }
    gtk_main();
    return 0;
}
