/*
 * Judges a shell command by splitting it, looking up its plugin and operation in the plugin tables
 * and matching the calling window's label. The sorted list of grants is built from the same tables
 * on first use, but check_access does not consult it.
 */
#include "app/bridge/acl.hpp"

#include <algorithm>
#include <string>

#include "app/bridge/plugins.hpp"
#include "app/bridge/protocol.hpp"

namespace velto::app::bridge {

const std::vector<std::string_view>& granted_window_labels() {
    static const std::vector<std::string_view> labels{"macro-overlay", "main", "recording-countdown", "recording-panel"};
    return labels;
}

const std::vector<std::string_view>& granted_operations() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Plugin& plugin : plugins())
            for (const Operation& op : plugin.operations)
                if (op.grant == Grant::Listed)
                    out.push_back("plugin:" + std::string(plugin.name) + "|" + std::string(op.name));
        std::sort(out.begin(), out.end());
        return out;
    }();
    // The views point into names, so that vector has to be static too and stay unchanged.
    static const std::vector<std::string_view> views(names.begin(), names.end());
    return views;
}

Access check_access(std::string_view cmd, std::string_view window_label) {
    auto name = split_plugin_command(cmd);
    const Plugin* plugin = name ? find_plugin(name->plugin) : nullptr;
    const Operation* op = plugin ? find_operation(*plugin, name->operation) : nullptr;
    if (!op) return Access::Refused;
    // Bridge operations return before the label check, so the window's label has no effect on
    // them.
    if (op->grant == Grant::Bridge) return Access::Internal;
    const auto& labels = granted_window_labels();
    if (std::find(labels.begin(), labels.end(), window_label) == labels.end()) return Access::Refused;
    return Access::Granted;
}

}  // namespace velto::app::bridge
