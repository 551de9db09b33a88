#include "bridge/acl.hpp"

#include <algorithm>
#include <string>

namespace velto::shell {

namespace {

struct Family {
    std::string_view plugin;
    std::vector<std::string_view> operations;
};

// Everything that changes a window (move, resize, always-on-top, decorations, title) is left
// out on purpose: the program does that through its own commands.
const std::vector<Family>& families() {
    static const std::vector<Family> all{
        {"app", {"version", "name", "identifier", "bundle_type", "shell_version"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"window",
         {"available_monitors", "close", "create", "current_monitor", "cursor_position", "get_all_windows", "hide",
          "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable",
          "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
          "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize", "minimize",
          "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor", "set_focus",
          "show", "start_dragging", "theme", "title", "unmaximize"}},
        {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"dialog", {"ask", "confirm", "message", "open", "save"}},
        {"store",
         {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset", "save",
          "set", "values"}},
        {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
          "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
          "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
          "text"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"resources", {"close"}},
    };
    return all;
}

}  // namespace

const std::vector<std::string_view>& granted_window_labels() {
    static const std::vector<std::string_view> labels{"macro-overlay", "main", "recording-countdown",
                                                      "recording-panel"};
    return labels;
}

const std::vector<std::string_view>& granted_operations() {
    static const std::vector<std::string_view> ops = [] {
        static std::vector<std::string> storage;
        for (const auto& f : families())
            for (auto op : f.operations) storage.push_back("plugin:" + std::string(f.plugin) + "|" + std::string(op));
        std::sort(storage.begin(), storage.end());
        return std::vector<std::string_view>(storage.begin(), storage.end());
    }();
    return ops;
}

Access check_access(std::string_view cmd, std::string_view window_label) {
    if (cmd == "plugin:window|set_close_handled" || cmd == "plugin:window|confirm_close") return Access::Internal;
    const auto& labels = granted_window_labels();
    if (std::find(labels.begin(), labels.end(), window_label) == labels.end()) return Access::Refused;
    const auto& ops = granted_operations();
    return std::binary_search(ops.begin(), ops.end(), cmd) ? Access::Granted : Access::Refused;
}

}  // namespace velto::shell
