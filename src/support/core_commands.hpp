#pragma once
// The commands of the shared services themselves: the log separator, the running
// executions and the pending desktop launch.

#include "dispatch/registry.hpp"

namespace velto::support {

void register_core_commands(dispatch::CommandSet& commands);

}  // namespace velto::support
