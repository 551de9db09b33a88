#pragma once
// Which shell operations ("plugin:<name>|<operation>") a window's page may call: those of
// the plugin tables (bridge/plugins.hpp), from the program's own windows. The program's
// commands are not judged here: every window may invoke them.

#include <string_view>
#include <vector>

namespace velto::app::bridge {

enum class Access {
    Granted,
    Refused,  // "Command {cmd} not allowed by ACL"
    Internal  // the bridge's own close handling, not subject to grants
};

// The labels of the program's windows; every grant names exactly these.
const std::vector<std::string_view>& granted_window_labels();

// The granted operations, "plugin:<name>|<operation>", sorted.
const std::vector<std::string_view>& granted_operations();

Access check_access(std::string_view cmd, std::string_view window_label);

}  // namespace velto::app::bridge
