#pragma once
// The delay arm, for runs that hand waits to the catalogue (the synchronous list run): the
// whole wait in one pause, which a stop does not shorten. The run loop and the graph
// runner sleep their waits themselves, cut short by a stop.

#include "engine/catalogue.hpp"

namespace velto::engine {

// "Delay of {ms}ms executed" (KeyPress), or the duration's error.
ActionResult delay_arm(const MacroAction& action, RunContext& context);

}  // namespace velto::engine
