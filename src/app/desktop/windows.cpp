/*
 * Describes the main and overlay windows and manages the overlay, which is made on first demand
 * and then shown and hidden instead of destroyed. Start-up and toggling both obtain it through
 * overlay_window, which asks the shell by label first, so repeated calls share one window.
 * Visibility is kept twice, in the GTK widget and in an atomic flag, and the functions here change
 * both together.
 */
#include "desktop/windows.hpp"

#include "shell/shell_log.hpp"

namespace velto::shell {

namespace {
constexpr int kOverlayWidth = 300;
constexpr int kOverlayHeight = 340;
constexpr int kOverlayMargin = 24;
}  // namespace

WindowSpec main_window_spec() {
    WindowSpec spec;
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

WindowSpec overlay_window_spec() {
    WindowSpec spec;
    spec.label = std::string(kOverlayLabel);
    spec.title = "Velto Overlay";
    spec.page = "index.html?overlay=1";
    spec.width = kOverlayWidth;
    spec.height = kOverlayHeight;
    spec.min_width = 240;
    spec.min_height = 200;
    spec.decorated = false;
    spec.resizable = true;
    spec.visible = false;
    spec.focus = false;
    spec.transparent = true;
    spec.always_on_top = true;
    spec.skip_taskbar = true;
    spec.position = std::pair{kOverlayMargin, kOverlayMargin};
    if (GdkDisplay* display = gdk_display_get_default()) {
        if (GdkMonitor* monitor = gdk_display_get_primary_monitor(display)) {
            GdkRectangle area{};
            gdk_monitor_get_geometry(monitor, &area);  // logical pixels already
            // The monitor's origin counts because it need not be (0, 0): one at x 1920, y 0 and
            // 1920 wide gives 1920 + 1920 - 300 - 24 = 3516 and 0 + 24 = 24.
            spec.position = std::pair{area.x + area.width - kOverlayWidth - kOverlayMargin, area.y + kOverlayMargin};
        }
    }
    return spec;
}

std::atomic<bool>& overlay_visible() {
    // A function-local static is initialised once even with concurrent first calls, and the
    // returned reference lets other threads read the flag without calling GTK.
    static std::atomic<bool> visible{false};
    return visible;
}

std::expected<GtkWindow*, std::string> overlay_window(Shell& shell) {
    if (GtkWindow* existing = shell.window(kOverlayLabel)) return existing;
    auto created = shell.create_window(overlay_window_spec());
    if (!created) return std::unexpected("Failed to create overlay window: " + created.error());
    return *created;
}

std::expected<void, std::string> initialize_macro_overlay(Shell& shell) {
    auto window = overlay_window(shell);
    if (!window) return std::unexpected(window.error());
    gtk_widget_hide(GTK_WIDGET(*window));
    overlay_visible().store(false);
    return {};
}

std::expected<bool, std::string> toggle_macro_overlay(Shell& shell) {
    std::string labels;
    for (const auto& label : shell.labels()) labels += (labels.empty() ? "\"" : ", \"") + label + "\"";
    log_system(std::string("Overlay toggle: window already known: ") +
               (shell.window(kOverlayLabel) ? "true" : "false") + ", open windows: [" + labels + "]");
    auto window = overlay_window(shell);
    if (!window) return std::unexpected(window.error());
    GtkWidget* widget = GTK_WIDGET(*window);
    // The widget itself decides, not the remembered flag, so an overlay hidden by other means is
    // shown again by the next toggle.
    if (gtk_widget_get_visible(widget)) {
        gtk_widget_hide(widget);
        overlay_visible().store(false);
        return false;
    }
    gtk_widget_show(widget);
    gtk_window_present(*window);
    overlay_visible().store(true);
    // Sent after the flag is set, so a receiver that reads overlay_visible() already finds true.
    shell.deliver_all("macro-overlay-shown", nullptr);
    return true;
}

}  // namespace velto::shell
