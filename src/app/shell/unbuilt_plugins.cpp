// Plugins the page is granted but that are not built: each operation answers "not
// available yet".

#include "app/shell/plugin_call.hpp"

namespace velto::app::shell {

namespace {

// An entry here gives a name and nothing more, so the other members of bridge::Operation keep
// their defaults. The "window" table uses the same type with a handler as second value and, for
// two entries, a grant as third.
constexpr bridge::Operation kWebview[] = {
    {"get_all_webviews"},
    {"internal_toggle_devtools"},
    {"webview_position"},
    {"webview_size"},
};

constexpr bridge::Operation kPath[] = {
    {"basename"}, {"dirname"}, {"extname"}, {"is_absolute"}, {"join"}, {"normalize"}, {"resolve"}, {"resolve_directory"},
};

constexpr bridge::Operation kImage[] = {
    {"from_bytes"}, {"from_path"}, {"new"}, {"rgba"}, {"size"},
};

constexpr bridge::Operation kMenu[] = {
    {"append"},
    {"create_default"},
    {"get"},
    {"insert"},
    {"is_checked"},
    {"is_enabled"},
    {"items"},
    {"new"},
    {"popup"},
    {"prepend"},
    {"remove"},
    {"remove_at"},
    {"set_accelerator"},
    {"set_as_app_menu"},
    {"set_as_help_menu_for_nsapp"},
    {"set_as_window_menu"},
    {"set_as_windows_menu_for_nsapp"},
    {"set_checked"},
    {"set_enabled"},
    {"set_icon"},
    {"set_text"},
    {"text"},
};

// "set_icon" and "new" stand in the menu table too; the names need to differ only within one
// plugin, as each table is tied to its own plugin name below.
constexpr bridge::Operation kTray[] = {
    {"get_by_id"},
    {"new"},
    {"remove_by_id"},
    {"set_icon"},
    {"set_icon_as_template"},
    {"set_menu"},
    {"set_show_menu_on_left_click"},
    {"set_temp_dir_path"},
    {"set_title"},
    {"set_tooltip"},
    {"set_visible"},
};

constexpr bridge::Operation kResources[] = {
    {"close"},
};

}  // namespace

// The tables are private to this source file, the plugins are not. A constexpr variable at
// namespace scope has internal linkage unless an earlier declaration makes it extern, so another
// source file can link to these only through such a declaration.
constexpr bridge::Plugin kWebviewPlugin{"webview", kWebview};
constexpr bridge::Plugin kPathPlugin{"path", kPath};
constexpr bridge::Plugin kImagePlugin{"image", kImage};
constexpr bridge::Plugin kMenuPlugin{"menu", kMenu};
constexpr bridge::Plugin kTrayPlugin{"tray", kTray};
constexpr bridge::Plugin kResourcesPlugin{"resources", kResources};

}  // namespace velto::app::shell
