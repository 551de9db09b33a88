/* A window with one text entry, for the typing tests and the benchmark. It takes the
 * focus, prints "ready" once it has it, then answers commands read from standard input,
 * one a line:
 *   text        prints "<byte count>:<the entry's text>"
 *   set <text>  replaces the entry's text, prints "ok"
 *   activated   prints how often Return was pressed in the entry
 *   quit        ends
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static GtkWidget* entry;
static gboolean announced = FALSE;
static int activations = 0;

static void on_activate(GtkEntry* e, gpointer data) {
    (void)e;
    (void)data;
    ++activations;
}

static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer data) {
    (void)widget;
    (void)event;
    (void)data;
    if (!announced) {
        announced = TRUE;
        printf("ready\n");
        fflush(stdout);
    }
    return FALSE;
}

static gboolean on_map(GtkWidget* window, GdkEvent* event, gpointer data) {
    (void)event;
    (void)data;
    /* No window manager gives the focus on a bare X server: take it. */
    gdk_window_focus(gtk_widget_get_window(window), GDK_CURRENT_TIME);
    return FALSE;
}

static gboolean on_command(GIOChannel* channel, GIOCondition condition, gpointer data) {
    (void)condition;
    (void)data;
    gchar* line = NULL;
    gsize length = 0;
    GIOStatus status = g_io_channel_read_line(channel, &line, &length, NULL, NULL);
    if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
        gtk_main_quit();
        return FALSE;
    }
    if (line == NULL) return TRUE;
    g_strchomp(line);
    if (strcmp(line, "text") == 0) {
        const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
        printf("%zu:%s\n", strlen(text), text);
    } else if (strncmp(line, "set", 3) == 0 && (line[3] == ' ' || line[3] == '\0')) {
        /* The line's end was trimmed: "set" alone empties the entry. */
        gtk_entry_set_text(GTK_ENTRY(entry), line[3] == ' ' ? line + 4 : "");
        printf("ok\n");
    } else if (strcmp(line, "activated") == 0) {
        printf("%d\n", activations);
    } else if (strcmp(line, "quit") == 0) {
        gtk_main_quit();
    } else {
        printf("unknown command\n");
    }
    fflush(stdout);
    g_free(line);
    return TRUE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "velto entry");
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 60);
    entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), entry);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);
    g_signal_connect(entry, "focus-in-event", G_CALLBACK(on_focus_in), NULL);
    g_signal_connect(entry, "activate", G_CALLBACK(on_activate), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, G_IO_IN | G_IO_HUP | G_IO_ERR, on_command, NULL);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    gtk_main();
    return 0;
}
