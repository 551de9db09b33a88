#pragma once
// The support commands: the page's errors in the log and the log's tail.

#include "dispatch/registry.hpp"

namespace velto::commands {

void register_support_commands(dispatch::CommandSet& commands);

}  // namespace velto::commands
