/*
 * Runs macro graphs by two routes that meet in execute_macro_graph. The editor's command starts
 * tracking, runs a copy of the graph on a run thread, waits for it, ends the tracking and then
 * records the outcome in the history. Stored and nested graphs arrive as JSON through the runners
 * set on the run services, and run in the caller's context without tracking or recording here.
 * Before a run, the nodes that call other macros are given the call stack, except when the editor
 * sends no macro id.
 */
#include "graph/commands.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/json_read.hpp"
#include "core/logging.hpp"
#include "core/panic.hpp"
#include "dispatch/registry.hpp"
#include "engine/call_stack.hpp"
#include "engine/catalogue.hpp"
#include "engine/held_input.hpp"
#include "engine/nested_call.hpp"
#include "engine/tracking.hpp"
#include "graph/run.hpp"
#include "graph/runtime.hpp"
#include "history/task_repository.hpp"

namespace velto::graph {
namespace {

// The editor's "graph" argument, read by the graph reader.
struct SentGraph {
    // A type of its own, so that the Reader specialised for it below sends this command argument
    // through read_graph_value.
    MacroGraph graph;
};

// Changes the graph in place, so callers pass one they own. The dashes are replaced in a copy of
// the type: "run-macro" and "run_macro" both match, and the node keeps its spelling.
void write_call_stack(MacroGraph& graph, const engine::CallStack& stack) {
    for (GraphNode& node : graph.nodes) {
        std::string type = node.type;
        std::replace(type.begin(), type.end(), '-', '_');
        if (type == "execute_macro" || type == "run_macro") engine::write_macro_call_stack(node.parameters, stack);
    }
}

engine::RunResult run_called_graph(MacroGraph graph, const engine::GraphCall& call, engine::RunContext& context,
                                   storage::AppDatabase& database) {
    // Must come before the run, since the calling nodes carry the stack in their parameters.
    write_call_stack(graph, call.stack);
    return execute_macro_graph(GraphRunEnv{context, &database, call.macro_id}, graph);
}

void record(const engine::RunServices& services, const std::string& macro_id, const std::string& macro_name,
            const engine::RunOutcome& outcome) {
    history::EditorExecution run;
    run.macro_id = macro_id;
    run.macro_name = macro_name;
    run.steps.reserve(outcome.steps.size());
    for (const engine::ExecutionStep& s : outcome.steps)
        run.steps.push_back({s.node_id, s.status, s.edge_id, s.error_message, s.timestamp});
    run.success = outcome.success;
    // The history keeps a signed count. Capping first means a count of 2^63 is stored as INT64_MAX
    // instead of turning negative.
    run.executed_actions = static_cast<std::int64_t>(std::min<std::uint64_t>(outcome.executed_actions, INT64_MAX));
    run.error_message = outcome.error_message;
    run.failed_action_id = outcome.failed_action_id;
    run.error_category = outcome.error_category;
    history::record_editor_execution_public(services.database, run);
}

engine::RunResult run_on_thread(const engine::RunServices& services, const MacroGraph& graph,
                                const std::optional<std::string>& macro_id, core::CancelFlag cancel) {
    // Starts as an error, so a run that never reaches the assignment at the end of the lambda
    // cannot be taken for a finished one.
    engine::RunResult result = std::unexpected(invalid_graph("graph execution thread panicked"));
    // The lambda captures this frame's variables by reference, which holds only because the call
    // joins the thread before returning.
    auto joined = services.run_threads().run_and_join([&] {
        // These locals are destroyed in reverse order: the context goes first, then the held input
        // release, and the run count last, so the run still counts while its input is being
        // released.
        const core::ExecutionManager::RunScope counted = services.executions.count_run();
        engine::HeldInputRelease release(services.platform);
        engine::RunContext context = engine::program_run_context(services, engine::CancelToken(std::move(cancel)));
        // The sent graph is const and belongs to the caller, while the call stack is written into
        // the nodes, hence the copy.
        MacroGraph own = graph;
        // The stack starts with this macro's own id, so the macros it calls can tell that it is
        // already running. Without an id, the nodes keep the parameters they were sent with.
        if (macro_id) write_call_stack(own, engine::CallStack{*macro_id});
        result = execute_macro_graph(GraphRunEnv{context, &services.database, macro_id}, own);
    });
    if (joined) return result;
    // Only a thread that never started has a reason worth showing; any other failure gets the
    // fixed text below.
    if (joined.error().kind == engine::RunThreadFailure::Kind::NotStarted)
        return std::unexpected(invalid_graph(fmt::format("failed to spawn execution thread: {}", joined.error().reason)));
    return std::unexpected(invalid_graph("graph execution thread panicked"));
}

}  // namespace

// Both runners keep a reference to the database, not to the services, so the database must outlive
// every copy of them.
void add_graph_runners(engine::RunServices& services) {
    storage::AppDatabase& database = services.database;
    services.run_stored_graph = [&database](const engine::GraphCall& call,
                                            engine::RunContext& context) -> std::expected<engine::RunResult, std::string> {
        auto graph = deserialize_graph(call.graph_json);
        // Unreadable JSON is reported in the outer expected as plain text, which lets the caller
        // tell it from a run that started and failed, held in the inner result.
        if (!graph) return std::unexpected(std::move(graph.error()));
        return run_called_graph(std::move(*graph), call, context, database);
    };
    services.run_nested_graph = [&database](const engine::GraphCall& call,
                                            engine::RunContext& context) -> engine::RunResult {
        auto graph = deserialize_graph(call.graph_json);
        // There is only one level of result here, so the reading error is turned into a run error
        // that names the called macro.
        if (!graph) return std::unexpected(engine::invalid_referenced_graph_error(call.macro_name, graph.error()));
        return run_called_graph(std::move(*graph), call, context, database);
    };
}

// Each way out ends the tracking exactly once before returning. Only a run that produced an
// outcome can reach the history; a thrown exception or a run error returns earlier.
std::expected<void, core::CommandError> execute_macro_graph_from_editor(const engine::RunServices& services,
                                                                        const MacroGraph& graph,
                                                                        const std::optional<std::string>& macro_id,
                                                                        const std::optional<std::string>& macro_name) {
    std::optional<engine::TrackedExecution> tracked =
        engine::begin_tracked_execution(services.app, services.executions, macro_id, macro_name, graph.nodes.size());
    // Copied, not moved, from the tracked execution, which is still needed whole when tracking
    // ends. An untracked run gets a null flag.
    core::CancelFlag cancel = tracked ? tracked->cancel_flag : nullptr;

    engine::RunResult result;
    try {
        result = run_on_thread(services, graph, macro_id, std::move(cancel));
    } catch (...) {
        std::string reason = "unknown panic";
        // Building the report may itself throw. Swallowing that keeps "unknown panic" as the
        // reason and lets the tracking below still be ended.
        try {
            reason = core::diagnostics::report_panic(std::current_exception());
        } catch (...) {
        }
        const std::string message = fmt::format("Graph execution task failed: {}", reason);
        engine::end_tracked_execution(services.app, tracked, macro_id, macro_name, false, message);
        return std::unexpected(core::CommandError(core::ErrorCategory::SystemError, message));
    }

    if (!result) {
        const std::string text = result.error().to_string();
        engine::end_tracked_execution(services.app, tracked, macro_id, macro_name, false, text);
        core::Logger::log(core::LogCategory::Error, fmt::format("Failed to execute macro graph: {}", text));
        return std::unexpected(core::CommandError::from_app_error(result.error()));
    }

    const engine::RunOutcome& outcome = *result;
    const bool stopped = outcome.was_stopped();
    std::optional<std::string> failure;
    // A stopped run carries no failure text even when its success is false; a failed one without a
    // message gets "Execution failed".
    if (!stopped && !outcome.success) failure = outcome.error_message.value_or("Execution failed");
    engine::end_tracked_execution(services.app, tracked, macro_id, macro_name, stopped, failure);
    // Failed and stopped outcomes are recorded too, but a graph sent without both an id and a name
    // leaves no history.
    if (macro_id && macro_name) record(services, *macro_id, *macro_name, outcome);
    // Stopping is a normal end for the editor, so it gets no error.
    if (outcome.success || stopped) return {};
    return std::unexpected(engine::outcome_error(outcome.error_message, outcome.error_category));
}

}  // namespace velto::graph

namespace velto::core::json_read {
// The specialisation has to sit in the template's own namespace, which is why the graph namespace
// is closed and reopened around it.
template <>
struct Reader<graph::SentGraph> {
    static Read<graph::SentGraph> read(const nlohmann::json& v) {
        auto g = graph::read_graph_value(v);
        if (!g) return std::unexpected(std::move(g.error()));
        return graph::SentGraph{std::move(*g)};
    }
};
}  // namespace velto::core::json_read

namespace velto::graph {

// Hands over the function itself; no services are changed at this point.
void install_graph_runners(engine::Catalogue& catalogue) { catalogue.install_graph_runners(add_graph_runners); }

void register_graph_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::GraphExecutor);
    registry.add("execute_macro_graph_from_editor",
                 [](dispatch::CommandContext& ctx, const SentGraph& sent, const std::optional<std::string>& macro_id,
                    const std::optional<std::string>& macro_name) -> std::expected<void, core::CommandError> {
                     // The services are built from the context of each call, so nothing is kept
                     // between two commands.
                     return execute_macro_graph_from_editor(engine::run_services(ctx), sent.graph, macro_id, macro_name);
                 });
}

}  // namespace velto::graph
