#pragma once
// The notification-area icon: an icon with a tooltip and a menu of plain items. The
// program creates it once and keeps it for the life of the process.
//
// Clicks arrive on the UI thread as the id of the menu item chosen. A status-notifier icon
// cannot report a left click; its secondary activation (the middle click) can only trigger
// one of the menu's own items, so the options name which item it stands for, and it is
// reported as a click of that item. Creating succeeds when no tray host is running: the
// icon appears once one starts.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"

namespace velto::platform {

struct TrayMenuItem {
    std::string id;
    std::string label;
};

struct TrayOptions {
    std::string id;                  // stable name of the icon for the tray host
    std::string tooltip;             // also its title
    std::optional<RgbaImage> icon;   // none: no picture
    std::vector<TrayMenuItem> menu;  // in this order, all enabled
    std::function<void(const std::string& item_id)> on_menu_click;
    // The id of the menu item a secondary activation triggers; empty: none.
    std::string secondary_activate_item;
};

class Tray {
public:
    virtual ~Tray() = default;
    virtual const std::string& id() const = 0;
    // Whether a tray host is there to show the icon now: with none (a plain window manager,
    // no panel), the icon is nowhere to be seen and cannot bring the program back. Asked
    // anew on each call; UI thread.
    virtual bool host_present() const = 0;
};

using TrayResult = std::expected<std::unique_ptr<Tray>, std::string>;
using TrayFactory = std::function<TrayResult(TrayOptions)>;

// The tray of this build's back end. UI thread only, after the toolkit is initialised.
// Errors: an unusable id, a secondary item that is not in the menu, an icon whose pixel
// buffer does not match its size, an icon file that cannot be written, or a build without
// a tray back end.
TrayResult create_tray(TrayOptions options);

}  // namespace velto::platform
