/*
 * Gathers the plugin tables into one list and searches it by exact name. The row find_plugin
 * returns is what find_operation then searches, and both give null for an unknown name.
 */
#include "app/bridge/plugins.hpp"

#include <algorithm>

#include "app/shell/plugin_call.hpp"

namespace velto::app::bridge {

std::span<const Plugin> plugins() {
    // The tables are constants, set before any code runs.
    static const Plugin all[] = {
        shell::kAppPlugin,    shell::kEventPlugin, shell::kWindowPlugin,    shell::kWebviewPlugin,
        shell::kDialogPlugin, shell::kStorePlugin, shell::kPathPlugin,      shell::kImagePlugin,
        shell::kMenuPlugin,   shell::kTrayPlugin,  shell::kResourcesPlugin,
    };
    return all;
}

const Plugin* find_plugin(std::string_view name) {
    auto list = plugins();
    auto it = std::find_if(list.begin(), list.end(), [&](const Plugin& p) { return p.name == name; });
    // The pointer leads into the static list, so it stays valid after the call; the span itself is
    // only a view.
    return it == list.end() ? nullptr : &*it;
}

const Operation* find_operation(const Plugin& plugin, std::string_view operation) {
    auto it = std::find_if(plugin.operations.begin(), plugin.operations.end(),
                           [&](const Operation& op) { return op.name == operation; });
    return it == plugin.operations.end() ? nullptr : &*it;
}

}  // namespace velto::app::bridge
