#include "app/windows/windows.hpp"

#include <gdk/gdkx.h>

#include <cmath>

#include "app/shell/shell_log.hpp"

namespace velto::app::windows {

namespace {
constexpr int kOverlayWidth = 300;
constexpr int kOverlayHeight = 340;
constexpr int kOverlayMargin = 24;

int logical(double value) { return static_cast<int>(std::lround(value)); }

// A scale of 0 or less (a display that could not tell) counts as 1.
double usable_scale(double scale) { return scale > 0 ? scale : 1.0; }
}  // namespace

LogicalPoint initial_overlay_position(const std::optional<MonitorInfo>& primary) {
    if (!primary) return {kOverlayMargin, kOverlayMargin};
    const double s = usable_scale(primary->scale);
    return {logical((primary->x + static_cast<double>(primary->width)) / s - kOverlayWidth - kOverlayMargin),
            logical(primary->y / s + kOverlayMargin)};
}

LogicalPoint overlay_corner(std::string_view position, const MonitorInfo& monitor,
                            std::optional<std::pair<double, double>> size) {
    const double s = usable_scale(monitor.scale);
    const double left = monitor.x / s;
    const double top = monitor.y / s;
    const double right = left + monitor.width / s;
    const double bottom = top + monitor.height / s;
    const auto [w, h] = size.value_or(std::pair<double, double>{kOverlayWidth, kOverlayHeight});
    if (position == "topLeft") return {logical(left + kOverlayMargin), logical(top + kOverlayMargin)};
    if (position == "bottomLeft") return {logical(left + kOverlayMargin), logical(bottom - h - kOverlayMargin)};
    if (position == "bottomRight") return {logical(right - w - kOverlayMargin), logical(bottom - h - kOverlayMargin)};
    return {logical(right - w - kOverlayMargin), logical(top + kOverlayMargin)};
}

std::expected<std::optional<MonitorInfo>, std::string> primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::unexpected(std::string("no display is open"));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) return std::optional<MonitorInfo>{};
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);  // in logical pixels: physical ones are these times the scale
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    return MonitorInfo{area.x * scale, area.y * scale, area.width * scale, area.height * scale, static_cast<double>(scale)};
}

shell::WindowSpec main_window_spec() {
    shell::WindowSpec spec;
    spec.label = std::string(kMainLabel);
    spec.title = "Velto";
    spec.page = "index.html";
    spec.width = 800;
    spec.height = 600;
    spec.decorated = false;  // the page draws its own title bar
    spec.resizable = true;
    spec.visible = true;
    spec.focus = true;
    return spec;
}

shell::WindowSpec overlay_window_spec() {
    shell::WindowSpec spec;
    spec.label = std::string(kOverlayLabel);
    spec.title = "Velto Overlay";
    spec.width = kOverlayWidth;
    spec.height = kOverlayHeight;
    spec.min_width = 240;
    spec.min_height = 200;
    spec.decorated = false;
    spec.resizable = true;
    spec.visible = false;
    spec.focus = false;
    // See-through only where a compositing manager blends it over what lies below: without
    // one the X server keeps no picture of what was under the window, and a see-through
    // window repaints over copies of its own old content. Then it is drawn opaque, and its
    // page, told so, draws its panel whole in the theme's colours (what it left see-through
    // would show the window's own light background).
    GdkScreen* screen = gdk_screen_get_default();
    spec.transparent = screen != nullptr && gdk_screen_is_composited(screen);
    spec.page = spec.transparent ? "index.html?overlay=1" : "index.html?overlay=1&opaque=1";
    spec.always_on_top = true;
    spec.skip_taskbar = true;
    auto primary = primary_monitor();
    const LogicalPoint at = initial_overlay_position(primary ? *primary : std::nullopt);
    spec.position = std::pair{at.x, at.y};
    return spec;
}

std::atomic<bool>& overlay_visible() {
    static std::atomic<bool> visible{false};
    return visible;
}

std::expected<GtkWindow*, std::string> overlay_window(shell::Shell& shell) {
    if (GtkWindow* existing = shell.window(kOverlayLabel)) return existing;
    auto created = shell.create_window(overlay_window_spec());
    if (!created) return std::unexpected("Failed to create overlay window: " + created.error());
    return *created;
}

std::expected<void, std::string> initialize_macro_overlay(shell::Shell& shell) {
    auto window = overlay_window(shell);
    if (!window) return std::unexpected(window.error());
    gtk_widget_hide(GTK_WIDGET(*window));
    overlay_visible().store(false);
    return {};
}

std::expected<void, std::string> show_without_activating(GtkWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window);
    gtk_widget_realize(widget);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk) return std::unexpected(std::string("Failed to read the overlay handle: the window has no native window"));
    if (!GDK_IS_X11_WINDOW(gdk))
        return std::unexpected(std::string("Failed to read the overlay handle: the window is not an X11 window"));
    // Mapped with a user time of 0, which tells the window manager not to give it the focus;
    // the active window keeps the keyboard.
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_widget_show(widget);
    gtk_window_set_keep_above(window, TRUE);
    return {};
}

namespace {

// The overlay shown without the focus takes none until the user clicks it: a window
// manager may give a new window the focus whatever its user time says, but never to one
// that refuses input. The click then asks for the focus with the click's time, which every
// window manager grants, so the search field can be typed in.
void take_focus_when_clicked(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer) {
    GtkWindow* window = GTK_WINDOW(gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture)));
    if (gtk_window_get_accept_focus(window)) return;
    gtk_window_set_accept_focus(window, TRUE);
    gtk_window_present_with_time(window, gtk_get_current_event_time());
}

// Watches presses before the page sees them (the page still gets each one).
void accept_focus_from_clicks(GtkWindow* window) {
    static const char* const kGesture = "velto-focus-from-clicks";
    if (g_object_get_data(G_OBJECT(window), kGesture) != nullptr) return;
    GtkGesture* gesture = gtk_gesture_multi_press_new(GTK_WIDGET(window));
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_CAPTURE);
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), 0);
    g_signal_connect(gesture, "pressed", G_CALLBACK(take_focus_when_clicked), nullptr);
    g_object_set_data_full(G_OBJECT(window), kGesture, gesture, g_object_unref);
}

}  // namespace

std::expected<void, std::string> show_macro_overlay(shell::Shell& shell, bool focus) {
    auto window = overlay_window(shell);
    if (!window) return std::unexpected(window.error());
    gtk_window_set_keep_above(*window, TRUE);  // GTK cannot refuse this; the window manager applies it
    if (focus) {
        gtk_window_set_accept_focus(*window, TRUE);
        gtk_window_set_focus_on_map(*window, TRUE);
        gtk_widget_show(GTK_WIDGET(*window));
    } else {
        accept_focus_from_clicks(*window);
        // Only a hidden overlay is mapped anew; one on screen keeps what it accepts.
        if (!gtk_widget_get_visible(GTK_WIDGET(*window))) gtk_window_set_accept_focus(*window, FALSE);
        if (auto shown = show_without_activating(*window); !shown) return shown;
    }
    overlay_visible().store(true);
    shell.deliver_all("macro-overlay-shown", nullptr);
    if (focus) gtk_window_present(*window);
    return {};
}

std::expected<void, std::string> hide_macro_overlay(shell::Shell& shell) {
    if (GtkWindow* window = shell.window(kOverlayLabel)) gtk_widget_hide(GTK_WIDGET(window));
    overlay_visible().store(false);
    return {};
}

std::expected<bool, std::string> toggle_macro_overlay(shell::Shell& shell) {
    std::string labels;
    for (const auto& label : shell.labels()) labels += (labels.empty() ? "\"" : ", \"") + label + "\"";
    shell::log_system(std::string("Overlay toggle: window already known: ") +
                      (shell.window(kOverlayLabel) ? "true" : "false") + ", open windows: [" + labels + "]");
    auto window = overlay_window(shell);
    if (!window) return std::unexpected(window.error());
    GtkWidget* widget = GTK_WIDGET(*window);
    if (gtk_widget_get_visible(widget)) {
        gtk_widget_hide(widget);
        overlay_visible().store(false);
        return false;
    }
    gtk_window_set_accept_focus(*window, TRUE);
    gtk_window_set_focus_on_map(*window, TRUE);
    gtk_widget_show(widget);
    gtk_window_present(*window);
    overlay_visible().store(true);
    shell.deliver_all("macro-overlay-shown", nullptr);
    return true;
}

std::expected<void, std::string> set_macro_overlay_position(shell::Shell& shell, std::string_view position) {
    auto window = overlay_window(shell);
    if (!window) return std::unexpected(window.error());
    auto monitor = primary_monitor();
    if (!monitor) return std::unexpected("Failed to read the primary monitor: " + monitor.error());
    if (!*monitor) return std::unexpected(std::string("No primary monitor available"));
    // The size asked for while the window is hidden, else its present one; undecorated, its
    // outer size is its inner size.
    std::optional<std::pair<double, double>> size;
    int width = 0, height = 0;
    gtk_window_get_size(*window, &width, &height);
    if (width > 0 && height > 0) size = std::pair<double, double>{width, height};
    const LogicalPoint at = overlay_corner(position, **monitor, size);
    gtk_window_move(*window, at.x, at.y);
    return {};
}

}  // namespace velto::app::windows
