#pragma once
// The commands that start macro runs from the page: the editor's list run and the three
// runs of a stored macro by id.

#include "dispatch/registry.hpp"

namespace velto::engine {

void register_run_commands(dispatch::CommandSet& commands);

}  // namespace velto::engine
