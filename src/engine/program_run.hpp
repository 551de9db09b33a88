#pragma once
// What a run started by a command body is given: the program's catalogue and platform,
// events through the shell, stored macros through the database, the run threads, and the
// graph runner's slot.

#include <expected>
#include <functional>
#include <string>

#include "core/app.hpp"
#include "core/executions.hpp"
#include "engine/context.hpp"
#include "engine/run_threads.hpp"

namespace velto::dispatch {
struct CommandContext;
}
namespace velto::storage {
class AppDatabase;
}

namespace velto::engine {

// A stored graph macro run by id. The document is read first: a text that is not a graph
// answers the reader's reason as the outer error, kept apart from a run that went wrong,
// because the two are recorded differently.
using StoredGraphRunner = std::function<std::expected<RunResult, std::string>(const GraphCall& call, RunContext& context)>;

struct RunServices {
    core::App& app;
    core::ExecutionManager& executions;
    const Catalogue& catalogue;
    platform::Platform* platform;
    storage::AppDatabase& database;
    // Graph macros, run by id and called from a list. Empty when no graph runner is
    // installed: a graph macro run by id then ends with graph_runs_unavailable.
    StoredGraphRunner run_stored_graph{};
    GraphRunner run_nested_graph{};
    RunThreads* threads = nullptr;  // null: the system's
    Pacing* pacing = nullptr;       // null: the system clock

    RunThreads& run_threads() const { return threads != nullptr ? *threads : system_run_threads(); }
};

// The services of the program, for a command body, with the graph runners installed in the
// context's catalogue (Catalogue::install_graph_runners).
RunServices run_services(dispatch::CommandContext& context);

// A run's context over the services: events to every view (a failed emission ignored),
// nested calls loading through the macro repository, the cancel token given.
RunContext program_run_context(const RunServices& services, CancelToken cancel);

// System InputInit "Macro '{name}' is a graph macro, and graph runs are not available yet".
core::AppError graph_runs_unavailable(std::string_view macro_name);

}  // namespace velto::engine
