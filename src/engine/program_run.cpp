/*
 * Turns a command's context into what a run needs, in two steps: run_services gathers references
 * to the program's parts and lets an installed factory work on them, then program_run_context
 * wraps them in the callbacks of one run. Nothing here owns the app, the database or the
 * catalogue.
 */
#include "engine/program_run.hpp"

#include <fmt/format.h>

#include "dispatch/context.hpp"
#include "engine/catalogue.hpp"
#include "engine/tracking.hpp"
#include "macros/repository.hpp"

namespace velto::engine {

RunServices run_services(dispatch::CommandContext& context) {
    RunServices services{context.app, context.executions, context.catalogue, &context.platform, context.database};
    if (const GraphRunnerFactory& factory = context.catalogue.graph_runners()) factory(services);
    return services;
}

RunContext program_run_context(const RunServices& services, CancelToken cancel) {
    RunContext context{services.catalogue};
    context.cancel = std::move(cancel);
    core::App& app = services.app;
    // The app and the database are captured by reference, here and in load_macro, so both must
    // outlive the context and any copy of its callbacks.
    context.events = [&app](std::string_view event, const nlohmann::ordered_json& payload) {
        emit_ignoring_failure(app, event, payload);
    };
    storage::AppDatabase& database = services.database;
    context.load_macro = [&database](const std::string& macro_id) {
        return macros::repository::get_macro_with_actions(database, macro_id);
    };
    context.run_graph = services.run_nested_graph;
    context.platform = services.platform;
    context.pacing = services.pacing;
    return context;
}

core::AppError graph_runs_unavailable(std::string_view macro_name) {
    return core::AppError::input_init(
        fmt::format("Macro '{}' is a graph macro, and graph runs are not available yet", macro_name));
}

}  // namespace velto::engine
