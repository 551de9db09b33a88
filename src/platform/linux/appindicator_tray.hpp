#pragma once
// What the status-notifier tray exposes besides the Tray interface, for its own tests.

#include <filesystem>

#include "platform/tray.hpp"

extern "C" {
typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;
}

namespace velto::platform::linux {

// Where the icon file goes: $XDG_CACHE_HOME/com.velto.app.
std::filesystem::path tray_icon_folder();

// Whether the session bus has a StatusNotifierItem host: org.kde.StatusNotifierWatcher has
// an owner (never started for the question) whose IsStatusNotifierHostRegistered is true.
// No session bus, no watcher, or a watcher that does not answer within two seconds: none.
bool status_notifier_host_present();

// Adds the folder to GTK's icon search path unless it is there already.
void add_icon_search_folder(const std::string& folder);

namespace tray {
// The indicator and menu behind a tray made by create_tray; null for any other tray.
AppIndicator* indicator_of(Tray& tray);
GtkWidget* menu_of(Tray& tray);
}  // namespace tray

}  // namespace velto::platform::linux
