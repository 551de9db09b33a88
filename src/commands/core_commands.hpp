#pragma once
// The commands served by the shared services themselves: the log separator, the running
// executions, the pending desktop launch, page errors and the log tail.

#include "dispatch/registry.hpp"

namespace velto::commands {

void register_core_commands(dispatch::Registry& registry);

}  // namespace velto::commands
