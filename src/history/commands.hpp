#pragma once
// The page's commands of scheduled tasks, run history, steps and statistics.

#include "dispatch/registry.hpp"

namespace velto::history {

void register_history_commands(dispatch::CommandSet& commands);

}  // namespace velto::history
