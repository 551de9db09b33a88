#pragma once
#include "dispatch/registry.hpp"

namespace velto::macros {

// The macro library's commands: records, duplication, icon and shortcut, action rows,
// export and import.
void register_macro_commands(dispatch::CommandSet& commands);

}  // namespace velto::macros
