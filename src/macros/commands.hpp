#pragma once
#include "dispatch/registry.hpp"

namespace velto::macros {

// The macro library's commands: records, duplication, icon and shortcut, action rows,
// export and import. Each replaces its command's placeholder entry.
void register_macro_commands(dispatch::Registry& registry);

}  // namespace velto::macros
