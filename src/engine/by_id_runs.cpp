/*
 * Runs a stored macro by its id in three ways: with history, without history, and on a detached
 * thread that reports through events. Both direct runs load the macro and pass it to one shared
 * function, which picks the graph or the action list and returns an Ending; each then turns that
 * Ending into its own answer. The background run checks the macro, registers an execution and
 * calls the history-keeping run from its thread. That registration has to stay in place until the
 * run returns, because the run finds its cancel flag through the execution id.
 */
#include "engine/by_id_runs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/logging.hpp"
#include "core/panic.hpp"
#include "engine/call_stack.hpp"
#include "engine/held_input.hpp"
#include "engine/run_loop.hpp"
#include "engine/tracking.hpp"
#include "history/task_repository.hpp"
#include "macros/repository.hpp"

namespace velto::engine {
namespace {

using macros::models::MacroWithActions;

// What one run leaves for its history row and its answer.
struct Summary {
    // The defaults describe a run that never produced an outcome: unsuccessful, with both counts
    // at zero. Such endings fill in only the error message and category.
    bool success = false;
    std::int64_t count = 0;      // execution_count
    std::int64_t succeeded = 0;  // successful_action_count: actions that actually succeeded
    std::optional<std::int64_t> failed_action_index;
    std::optional<std::string> error_message;
    std::optional<std::string> failed_action_id;
    std::optional<std::string> error_category;
};

Summary error_summary(const core::AppError& error) {
    Summary s;
    s.error_message = error.to_string();
    s.error_category = std::string(core::category_name(error.category()));
    return s;
}

// Clamps before the cast, so a count of 2^63 or more becomes INT64_MAX instead of a negative
// number in the history row.
std::int64_t as_count(std::uint64_t n) { return static_cast<std::int64_t>(std::min<std::uint64_t>(n, INT64_MAX)); }

// How a run ended, before the two kinds of by-id run report it their own ways.
struct Ending {
    // The kind decides which member may be read: error holds a value only for RunError, and
    // outcome is meaningful only for Outcome. Graph runs leave planned at zero.
    enum class Kind { Unreadable, RunError, Outcome } kind;
    std::string unreadable;               // the graph reader's reason
    std::optional<core::AppError> error;  // RunError
    RunOutcome outcome;                   // Outcome
    std::size_t planned = 0;              // a list run's enabled actions
};

// Logs a load failure once for both direct runs and passes the error on unchanged; callers return
// it as it is.
std::expected<MacroWithActions, core::CommandError> load(const RunServices& services, const std::string& macro_id) {
    auto loaded = macros::repository::get_macro_with_actions(services.database, macro_id);
    if (!loaded)
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Failed to load macro {}: {}", macro_id, loaded.error().message));
    return loaded;
}

void announce(const RunServices& services, const std::string& name) {
    // Starts out as a failure so that an exception from emit, which skips the assignment, is still
    // logged below. Neither kind of failure reaches the caller, so a successful macro stays
    // successful when its event could not be sent.
    std::expected<void, std::string> sent = std::unexpected(std::string("the shell did not take the event"));
    try {
        sent = services.app.emit(kMacroExecutedEvent, nlohmann::ordered_json(name));
    } catch (...) {
    }
    if (!sent)
        core::Logger::log(core::LogCategory::Error, fmt::format("Failed to emit macro-executed event: {}", sent.error()));
}

// Runs the loaded macro: its graph when it stores a document (even an empty one), else its
// enabled rows with the call stack seeded by its own id. Logs what both kinds of run log.
Ending run_loaded(const RunServices& services, const MacroWithActions& macro, core::CancelFlag flag) {
    const std::string& id = macro.macro_info.id;
    const std::string& name = macro.macro_info.name;
    // These locals last through each return below and are destroyed in reverse order: first the
    // context, then the held-input guard, then the run count. The guard's destructor therefore
    // runs while the run is still counted, also when an exception leaves the function.
    const core::ExecutionManager::RunScope counted = services.executions.count_run();
    HeldInputRelease release(services.platform);
    RunContext context = program_run_context(services, CancelToken(std::move(flag)));

    if (macro.macro_info.graph_json) {
        // Two levels of failure are nested here. The outer error is the reader's reason for an
        // unreadable document; the inner one is an error of the run itself. With no graph runner
        // set, the error is wrapped as an inner one, so it ends as RunError and not as Unreadable.
        std::expected<RunResult, std::string> attempt =
            services.run_stored_graph
                ? services.run_stored_graph(GraphCall{id, name, *macro.macro_info.graph_json, CallStack{id}}, context)
                : std::expected<RunResult, std::string>(RunResult(std::unexpected(graph_runs_unavailable(name))));
        if (!attempt) return Ending{Ending::Kind::Unreadable, std::move(attempt.error()), std::nullopt, {}};
        if (!*attempt) {
            core::Logger::log(core::LogCategory::Error,
                              fmt::format("Failed to execute macro graph: {}", attempt->error().diagnostic()));
            return Ending{Ending::Kind::RunError, {}, attempt->error(), {}};
        }
        // An outcome without success is still returned as Outcome. It is not logged here; the
        // history-keeping caller does that.
        if ((*attempt)->success) {
            core::Logger::log(core::LogCategory::System, fmt::format("Successfully executed macro graph: {}", name));
            announce(services, name);
        }
        return Ending{Ending::Kind::Outcome, {}, std::nullopt, std::move(**attempt)};
    }

    std::vector<MacroAction> actions = actions_from_rows(macro.actions);
    // Must be taken before the list is moved into run_actions below. Disabled rows are already
    // gone, so five rows with two disabled give 3.
    const std::size_t planned = actions.size();
    inject_macro_call_stack(actions, CallStack{id});
    RunResult result = run_actions(std::move(actions), context);
    if (!result) {
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Failed to execute macro actions: {}", result.error().diagnostic()));
        return Ending{Ending::Kind::RunError, {}, result.error(), {}, planned};
    }
    if (result->success) {
        core::Logger::log(core::LogCategory::System, fmt::format("Successfully executed macro: {}", name));
        announce(services, name);
    }
    return Ending{Ending::Kind::Outcome, {}, std::nullopt, std::move(*result), planned};
}

// Writes the history row under keys built from the macro id: for "m1" the task id is "shortcut_m1"
// and the path "macro_id:m1". A failed save is only logged, so the caller still answers with the
// result of the run.
void record(const RunServices& services, const std::string& macro_id, const std::string& name, std::int64_t started,
            const Summary& s) {
    history::NewExecutionHistory row;
    row.task_id = "shortcut_" + macro_id;
    row.task_name = "Shortcut: " + name;
    row.macro_file_path = "macro_id:" + macro_id;
    row.macro_name = name;
    row.timestamp = started;
    row.success = s.success;
    row.execution_count = s.count;
    row.error_message = s.error_message;
    row.failed_action_id = s.failed_action_id;
    row.failed_action_index = s.failed_action_index;
    row.error_category = s.error_category;
    row.successful_action_count = s.succeeded;
    if (auto saved = history::save_execution_history(services.database, row); !saved)
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Failed to save execution history: {}", saved.error().message));
}

// A null flag means the run has no cancel flag and counts as not set.
bool is_set(const core::CancelFlag& flag) { return flag != nullptr && flag->load(std::memory_order_acquire); }

// The detached thread of a tracked background run: the run, then the registration's end
// and the one end event.
void background_run(const RunServices& services, const std::shared_ptr<TrackedExecution>& tracked,
                    const std::string& macro_id, const std::string& name) {
    std::expected<void, core::CommandError> result;
    try {
        // Looks the cancel flag up in the registry by this id, so finish() may only be called
        // after it returns.
        result = execute_macro_by_id(services, macro_id, tracked->execution_id);
    } catch (...) {
        // A fault must not leave the run listed as running: it ends as failed.
        std::string message = "unknown panic";
        // Reporting the fault may itself throw; the fallback text set above then stays, and the
        // thread still reaches the end event.
        try {
            message = core::diagnostics::report_panic(std::current_exception());
        } catch (...) {
        }
        result = std::unexpected(core::CommandError(core::ErrorCategory::Panic, "Macro execution panicked: " + message));
    }
    // Read once, before the registration ends, so a flag set after this point no longer changes
    // which end event is sent.
    const bool stopped = is_set(tracked->cancel_flag);
    // Ends the registration before any event goes out, so a listener reacting to the end event
    // does not find the run still registered.
    tracked->registration.finish();
    if (stopped) {
        emit_ignoring_failure(services.app, kExecutionStoppedEvent, end_payload(tracked->execution_id, macro_id, name));
    } else if (result) {
        emit_ignoring_failure(services.app, kExecutionCompletedEvent, end_payload(tracked->execution_id, macro_id, name));
    } else {
        emit_ignoring_failure(services.app, kExecutionFailedEvent,
                              background_failed_payload(tracked->execution_id, macro_id, name, result.error()));
    }
}

}  // namespace

std::expected<void, core::CommandError> execute_macro_by_id(const RunServices& services, const std::string& macro_id,
                                                            const std::optional<std::string>& execution_id) {
    // Fetched before the macro is loaded, so the run holds the flag itself from here on and needs
    // no second lookup.
    core::CancelFlag flag = execution_id ? services.executions.cancel_flag(*execution_id) : nullptr;
    auto macro = load(services, macro_id);
    if (!macro) return std::unexpected(std::move(macro.error()));
    const std::string name = macro->macro_info.name;
    // Taken after loading, so the row's timestamp marks the start of the run and leaves out the
    // time spent reading the macro.
    const std::int64_t started = now_ms();

    Ending ending = run_loaded(services, *macro, std::move(flag));
    Summary s;
    switch (ending.kind) {
        case Ending::Kind::Unreadable:
            core::Logger::log(core::LogCategory::Error, fmt::format("Failed to parse macro graph: {}", ending.unreadable));
            // This wording goes into both the history row and the answer, and differs from the log
            // line above. The category set next is for the row only; the answer is built from the
            // text alone.
            s.error_message = fmt::format("Invalid macro graph format: {}", ending.unreadable);
            s.error_category = std::string(core::category_name(core::ErrorCategory::InvalidParameters));
            break;
        case Ending::Kind::RunError: s = error_summary(*ending.error); break;
        case Ending::Kind::Outcome: {
            const RunOutcome& o = ending.outcome;
            const bool graph = macro->macro_info.graph_json.has_value();
            if (!o.success)
                core::Logger::log(core::LogCategory::Error,
                                  (graph ? "Macro graph execution failed: " : "Macro execution failed: ") + name);
            s.success = o.success;
            s.succeeded = as_count(o.executed_actions);
            // A list run counts what it planned when it stopped short of it.
            s.count = graph ? s.succeeded : std::max(as_count(ending.planned), s.succeeded);
            // Graph runs leave the index empty even if the outcome has one; their failed action is
            // recorded by its id alone.
            if (!graph && o.failed_action_index) s.failed_action_index = as_count(*o.failed_action_index);
            s.error_message = o.error_message;
            s.failed_action_id = o.failed_action_id;
            s.error_category = o.error_category;
            break;
        }
    }
    record(services, macro_id, name, started, s);
    if (s.success) return {};
    // The fallback text is for the answer only: a failed outcome without a message is stored in
    // the history with an empty message.
    return std::unexpected(core::CommandError::from_text(s.error_message.value_or("Execution failed")));
}

std::expected<void, core::CommandError> execute_macro_by_id_no_history(const RunServices& services,
                                                                       const std::string& macro_id) {
    auto macro = load(services, macro_id);
    if (!macro) return std::unexpected(std::move(macro.error()));
    // The null flag leaves this run without a way to be cancelled through the registry.
    Ending ending = run_loaded(services, *macro, nullptr);
    switch (ending.kind) {
        case Ending::Kind::Unreadable:
            return std::unexpected(
                core::CommandError::from_text(fmt::format("Failed to parse macro graph: {}", ending.unreadable)));
        // Converts the AppError directly, whereas the history-keeping run reduces it to text first
        // and builds its answer from that.
        case Ending::Kind::RunError: return std::unexpected(core::CommandError::from_app_error(*ending.error));
        case Ending::Kind::Outcome:
            if (ending.outcome.success) return {};
            return std::unexpected(outcome_error(ending.outcome.error_message, ending.outcome.error_category));
    }
    return {};
}

std::expected<std::string, core::CommandError> execute_macro_by_id_async(const RunServices& services,
                                                                         const std::string& macro_id) {
    // Loaded here only for the checks, the name and the total. The thread gets just the id and
    // name and loads the macro again, so a change saved in between is what runs. The loader is
    // called directly because this answer puts its own prefix before the message.
    auto macro = macros::repository::get_macro_with_actions(services.database, macro_id);
    if (!macro) {
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Failed to load macro {}: {}", macro_id, macro.error().message));
        return std::unexpected(
            core::CommandError::from_text(fmt::format("Failed to load macro: {}", macro.error().message)));
    }
    const auto& graph = macro->macro_info.graph_json;
    // Looks at stored rows, not enabled ones: a macro whose rows are all disabled passes and is
    // started. A macro without rows passes only with a graph text that is not empty.
    if (macro->actions.empty() && (!graph || graph->empty()))
        return std::unexpected(core::CommandError(core::ErrorCategory::InvalidParameters, "Macro has no actions"));

    const std::string name = macro->macro_info.name;
    const auto enabled = std::count_if(macro->actions.begin(), macro->actions.end(),
                                       [](const macros::models::MacroAction& row) { return row.is_enabled; });
    // Takes the larger of the stored count and the enabled rows: 3 stored and 5 enabled give 5.
    // The zero in the list keeps a negative stored count from wrapping to a huge unsigned total.
    const std::uint64_t total = static_cast<std::uint64_t>(
        std::max<std::int64_t>({macro->macro_info.actions_count, static_cast<std::int64_t>(enabled), 0}));

    auto opened = begin_tracked_execution(services.app, services.executions, macro_id, name, total);
    // Shared because the closure below takes a copy while this function still needs the
    // registration if the thread cannot start.
    auto tracked = std::make_shared<TrackedExecution>(std::move(*opened));
    const std::string execution_id = tracked->execution_id;
    // Everything is captured by value, since the detached thread can outlive this call and the
    // references passed to it.
    auto started = services.run_threads().start_detached(
        [services, tracked, macro_id, name] { background_run(services, tracked, macro_id, name); });
    if (!started) {
        core::CommandError error =
            core::CommandError::from_text(fmt::format("Failed to spawn macro execution thread: {}", started.error()));
        // No thread will run background_run in this case, so its closing steps are done here in
        // the same order: end the registration, then send the one end event that answers the
        // started event.
        tracked->registration.finish();
        emit_ignoring_failure(services.app, kExecutionFailedEvent,
                              background_failed_payload(execution_id, macro_id, name, error));
        return std::unexpected(std::move(error));
    }
    return execution_id;
}

}  // namespace velto::engine
