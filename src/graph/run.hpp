#pragma once
// A graph macro's run: validated, its global variables loaded, then walked from its start
// node under the step limit, one step record per node it leaves. The walk writes no
// history; its callers do.

#include <optional>
#include <string>

#include "engine/context.hpp"
#include "engine/outcome.hpp"
#include "graph/document.hpp"

namespace velto::storage {
class AppDatabase;
}

namespace velto::graph {

struct GraphRunEnv {
    // The catalogue, the cancel token, the events, nested calls, the platform and the clock.
    // Without events the run emits nothing.
    engine::RunContext& context;
    // Null: the run has no database; global variables start empty and stay in the run.
    storage::AppDatabase* database = nullptr;
    // Handed to macro calls for their call-stack check and named in node failure events.
    std::optional<std::string> macro_id;
};

// The run's outcome: completed; failed at a node (its id, the error's display text and
// category, a failed step and "macro-execution-node-failed"); failed at a stop node asking
// for failure ("Macro execution stopped with a failure outcome", category "unknown");
// stopped ("Execution stopped by user", "cancelled") when the cancel token is found set at
// the start of a cycle, during an edge delay or a delay inside a check chain, or after an
// action. The error result (System InputInit): an invalid graph ("Invalid macro graph:
// …"), the step limit, a global variable that could not be stored.
engine::RunResult execute_macro_graph(const GraphRunEnv& env, const MacroGraph& graph);

}  // namespace velto::graph
