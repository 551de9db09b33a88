// "app": what the program is, and the colour scheme of its native widgets.

#include <gtk/gtk.h>

#include "app/bridge/protocol.hpp"
#include "app/shell/plugin_call.hpp"
#include "core/version.hpp"
#include "dispatch/args.hpp"

namespace velto::app::shell {

namespace {

dispatch::Reply version(PluginCall&) { return nlohmann::ordered_json(core::kVersion); }
dispatch::Reply name(PluginCall&) { return nlohmann::ordered_json(bridge::kAppName); }
dispatch::Reply identifier(PluginCall&) { return nlohmann::ordered_json(bridge::kAppIdentifier); }

// The page draws itself, but the popups the engine opens for it (a select's list, a
// context menu) are GTK's: they follow the page's scheme through the process's
// dark-theme preference. Set only when it changes, since a change restyles every window.
dispatch::Reply set_theme(PluginCall& call) {
    dispatch::Args a(call.args, call.cmd);
    VELTO_ARG(theme, a.get<std::string>("theme"));
    if (theme != "light" && theme != "dark")
        return std::unexpected(nlohmann::ordered_json("Unknown theme \"" + theme + "\": light or dark"));
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return std::unexpected(nlohmann::ordered_json("No display settings to set the theme in"));
    gboolean dark = theme == "dark";
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    if (current != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    return nullptr;
}

constexpr bridge::Operation kOperations[] = {
    {"version", answer<version>},
    {"name", answer<name>},
    {"identifier", answer<identifier>},
    {"bundle_type"},
    {"shell_version"},
    {"set_theme", answer<set_theme>, bridge::Grant::Bridge},
};

}  // namespace

constexpr bridge::Plugin kAppPlugin{"app", kOperations};

}  // namespace velto::app::shell
