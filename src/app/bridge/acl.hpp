#pragma once
// Which of the shell's own operations ("plugin:<name>|<operation>") a window's page may
// call. The program's commands are not listed here: every window may invoke them.

#include <string_view>
#include <vector>

namespace velto::shell {

enum class Access {
    Granted,  // in the grant set for this window
    Refused,  // "Command {cmd} not allowed by ACL"
    Internal  // part of the bridge itself (close handling), not subject to grants
};

// The labels of the program's windows; every grant names exactly these.
const std::vector<std::string_view>& granted_window_labels();

// The granted operations, "plugin:<name>|<operation>", sorted.
const std::vector<std::string_view>& granted_operations();

Access check_access(std::string_view cmd, std::string_view window_label);

}  // namespace velto::shell
