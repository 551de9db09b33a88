// The tray as a StatusNotifierItem through libayatana-appindicator3. The indicator takes
// its picture as a file (or a theme name), so the icon is written as a PNG into our cache
// folder. Such an item reports no left click: the host opens the menu on a click, and the
// middle click ("secondary activation") can only activate a visible item of the menu,
// which then reports like any click of that item.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <fmt/core.h>

#include "core/files.hpp"
#include "core/panic.hpp"
#include "platform/linux/appindicator_tray.hpp"
#include "platform/linux/system_bus.hpp"
#include "platform/tray.hpp"

namespace velto::platform {

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened gives an empty string. write_icon counts on that:
// encoded PNG data is not empty, so the comparison there fails and the icon gets written.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Turns the raw pixels into PNG bytes in memory. The size check comes first because the pixbuf
// reads the buffer by width, height and row length alone, so a short vector would be read past its
// end. A 32x32 icon has to hold 32 * 32 * 4 = 4096 bytes.
std::expected<std::string, std::string> encode_png(const RgbaImage& icon) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.pixels.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
        return std::unexpected(
            fmt::format("The tray icon holds {} bytes, not {}x{} RGBA pixels", icon.pixels.size(), icon.width, icon.height));
    // The pixbuf borrows the pixels rather than copying them, and the null destroy function leaves
    // them to the vector. `icon` therefore has to stay alive and unchanged until the unref below.
    // Rows are packed without padding, so the stride is width * 4.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                                 icon.width * 4, nullptr, nullptr);
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    gboolean ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!ok) {
        std::string why = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        return std::unexpected("Cannot encode the tray icon: " + why);
    }
    // The PNG data contains zero bytes, so the string is built from the explicit size. The buffer
    // was allocated by GLib and goes back through g_free once copied.
    std::string out(buffer, size);
    g_free(buffer);
    return out;
}

// Rewritten only when the picture changed; atomically, so the tray host never reads half of it.
std::expected<void, std::string> write_icon(const fs::path& file, const std::string& png) {
    if (read_all(file) == png) return {};
    if (auto written = core::files::write_private_file_atomic(file, png); !written)
        return std::unexpected("Cannot write the tray icon: " + written.error());
    return {};
}

}  // namespace

// GTK hands out a copy of its path list, which is freed here after the search. The comparison is
// by exact text, so the same folder spelled with a trailing slash would count as a different one.
// build() passes the same string here and to the indicator.
void linux::add_icon_search_folder(const std::string& folder) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    gchar** path = nullptr;
    gint count = 0;
    gtk_icon_theme_get_search_path(theme, &path, &count);
    bool present = false;
    for (gint i = 0; i < count && !present; ++i) present = g_strcmp0(path[i], folder.c_str()) == 0;
    g_strfreev(path);
    if (!present) gtk_icon_theme_append_search_path(theme, folder.c_str());
}

namespace {

class AppIndicatorTray : public Tray {
public:
    explicit AppIndicatorTray(TrayOptions options) : options_(std::move(options)) {}

    // Either pointer is still null when build() failed before reaching it. Destroying the menu
    // also destroys its items, which disconnects the "activate" handlers that hold a raw `this`.
    // The final unref gives back the reference taken by g_object_ref_sink in build().
    ~AppIndicatorTray() override {
        if (indicator_) g_object_unref(indicator_);
        if (menu_) {
            gtk_widget_destroy(menu_);
            g_object_unref(menu_);
        }
    }

    const std::string& id() const override { return options_.id; }
    bool host_present() const override { return linux::status_notifier_host_present(); }

    // Does the work that can fail (encoding, folder, file) before it creates the first GTK object,
    // so an early return leaves both pointers null. It is meant to run once per object, as a
    // second run would overwrite the pointers without releasing what they held.
    std::expected<void, std::string> build() {
        std::string icon_name;
        std::string icon_dir;
        if (options_.icon) {
            auto png = encode_png(*options_.icon);
            if (!png) return std::unexpected(png.error());
            fs::path dir = linux::tray_icon_folder();
            // An existing folder counts as success and keeps its mode; 0700 applies to the folders
            // created here.
            if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
                return std::unexpected(
                    fmt::format("Cannot create the cache folder {}: {}", dir.string(), std::strerror(errno)));
            // The file name and the icon name have to match, because the indicator looks the icon
            // up by name, without the extension, in the folder given to it. With the id "velto"
            // the file is velto.png and the icon name is "velto".
            if (auto ok = write_icon(dir / (options_.id + ".png"), *png); !ok) return ok;
            icon_name = options_.id;
            icon_dir = dir.string();
        }

        // The indicator looks for its folder in GTK's icon search path and adds it when absent; its
        // search goes on past the end of the list until some word of memory is not null, which
        // with a sanitizer's allocator can be an unmapped page. The folder is put there first, so
        // that search ends on it.
        if (!icon_dir.empty()) linux::add_icon_search_folder(icon_dir);
        indicator_ = app_indicator_new(options_.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        if (!icon_dir.empty()) app_indicator_set_icon_theme_path(indicator_, icon_dir.c_str());
        if (!icon_name.empty()) app_indicator_set_icon_full(indicator_, icon_name.c_str(), options_.tooltip.c_str());
        app_indicator_set_title(indicator_, options_.tooltip.c_str());

        menu_ = gtk_menu_new();
        // A new menu carries a floating reference. Sinking it makes this object an owner, so menu_
        // stays valid until the destructor whatever the indicator does with its own references.
        g_object_ref_sink(menu_);
        GtkWidget* secondary = nullptr;
        for (const auto& item : options_.menu) {
            // Plain labels: no mnemonic, no accelerator.
            GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
            // The item owns a duplicate of its id, and g_free releases it when the item goes.
            // on_activate reads it back to tell which entry was clicked, so one handler serves the
            // whole menu.
            g_object_set_data_full(G_OBJECT(widget), "velto-item-id", g_strdup(item.id.c_str()), g_free);
            g_signal_connect(widget, "activate", G_CALLBACK(&AppIndicatorTray::on_activate), this);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
            // If several items share the id, the first one in menu order becomes the target.
            if (!secondary && item.id == options_.secondary_activate_item) secondary = widget;
        }
        gtk_widget_show_all(menu_);
        app_indicator_set_menu(indicator_, GTK_MENU(menu_));
        if (secondary) app_indicator_set_secondary_activate_target(indicator_, secondary);
        // An indicator starts out passive, which hosts do not show. Activating it last means that
        // the icon, title and menu are in place when it appears.
        app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
        return {};
    }

    AppIndicator* indicator() const { return indicator_; }
    GtkWidget* menu() const { return menu_; }

private:
    // Serves real clicks on an item as well as the middle click, which GTK reports as an
    // activation of the secondary item. The id is copied into a string before the callback runs,
    // because the text it was read from belongs to the item.
    static void on_activate(GtkMenuItem* item, gpointer self_ptr) {
        auto* self = static_cast<AppIndicatorTray*>(self_ptr);
        const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "velto-item-id"));
        if (!id || !self->options_.on_menu_click) return;
        std::string item_id(id);
        core::diagnostics::run_guarded([&] { self->options_.on_menu_click(item_id); });
    }

    TrayOptions options_;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
};

}  // namespace

fs::path linux::tray_icon_folder() { return fs::path(g_get_user_cache_dir()) / "com.velto.app"; }

// Blocks the calling thread for as long as the bus and the watcher need, and asks afresh on each
// call, so the answer follows a host that comes or goes. The connection is opened for this one
// question and closed before the reply is looked at.
bool linux::status_notifier_host_present() {
    auto bus = linux::open_session_bus();
    if (!bus) return false;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        *bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
    g_dbus_connection_close_sync(*bus, nullptr, nullptr);
    g_object_unref(*bus);
    if (reply == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // The property arrives wrapped in a variant whose inner type the "(v)" check does not cover.
    // Testing for a boolean first keeps g_variant_get_boolean from being called on another type;
    // such a reply counts as no host.
    const bool registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return registered;
}

// The id becomes a file name in the cache folder, which is why it is checked before use: "a/b"
// would point into a subfolder, and ".." or ".x" would give a dotted name. A secondary item that
// is named but absent from the menu is refused here, while an empty name means that no item was
// asked for.
TrayResult create_tray(TrayOptions options) {
    if (options.id.empty() || options.id.find('/') != std::string::npos || options.id.front() == '.')
        return std::unexpected(fmt::format("Invalid tray id: {}", options.id));
    if (!options.secondary_activate_item.empty()) {
        bool found = false;
        for (const auto& item : options.menu) found = found || item.id == options.secondary_activate_item;
        if (!found)
            return std::unexpected(
                fmt::format("The tray menu has no item {} for the secondary activation", options.secondary_activate_item));
    }
    // The object sits on the heap before build() runs, since the menu handlers store its address.
    // If build() fails, the unique_ptr destroys it and with it whatever had been created.
    auto tray = std::make_unique<AppIndicatorTray>(std::move(options));
    if (auto ok = tray->build(); !ok) return std::unexpected(ok.error());
    return tray;
}

namespace linux::tray {

// The pointer is borrowed: the tray keeps its reference, so the caller must not unref it or use it
// after the tray is gone.
AppIndicator* indicator_of(Tray& tray) {
    auto* t = dynamic_cast<AppIndicatorTray*>(&tray);
    return t ? t->indicator() : nullptr;
}

GtkWidget* menu_of(Tray& tray) {
    auto* t = dynamic_cast<AppIndicatorTray*>(&tray);
    return t ? t->menu() : nullptr;
}

}  // namespace linux::tray

}  // namespace velto::platform
