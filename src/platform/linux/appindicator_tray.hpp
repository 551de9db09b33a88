#pragma once
// What the status-notifier tray exposes besides the Tray interface, for its own tests.

#include <filesystem>

#include "platform/tray.hpp"

extern "C" {
typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;
}

namespace velto::platform {

// Where the icon file goes: $XDG_CACHE_HOME/com.velto.app.
std::filesystem::path tray_icon_folder();

namespace linux_tray {
// The indicator and menu behind a tray made by create_tray; null for any other tray.
AppIndicator* indicator_of(Tray& tray);
GtkWidget* menu_of(Tray& tray);
}  // namespace linux_tray

}  // namespace velto::platform
