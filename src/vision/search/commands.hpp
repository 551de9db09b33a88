#pragma once
// The image click's command.

#include "dispatch/registry.hpp"

namespace velto::vision::search {

void register_search_commands(dispatch::CommandSet& commands);

}  // namespace velto::vision::search
