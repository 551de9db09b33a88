#pragma once
// The run of one action list, first to last: every list macro runs through here, whether
// started from the editor, by id, from another macro or from a macro file.

#include <cstdint>
#include <vector>

#include "engine/action.hpp"
#include "engine/context.hpp"
#include "engine/outcome.hpp"

namespace velto::engine {

// The pause between two actions not separated by a wait; a stop does not shorten it.
inline constexpr std::uint64_t kActionGapMs = 50;

// Runs the list on the calling thread and returns how it ended:
// - completed: the end of the list was reached;
// - stopped: the cancel token was found set before an action or a repetition, during a
//   wait or a repetition pause, or inside a macro this one called;
// - failed: an execution answered an error (or something inside the run threw: reported
//   to the panic hook, the run ends as failed, naming the action it was in);
// - the error result: a wait whose duration cannot be worked out.
// Waits and delays ("wait", "delay" exactly) are slept here, take no position, count as no
// execution and write no step; disabled actions leave no trace at all. Every other action
// gets its start event, one step, and a position: 0 for the first that starts, then 1, 2…
RunResult run_actions(std::vector<MacroAction> actions, RunContext& context);

}  // namespace velto::engine
