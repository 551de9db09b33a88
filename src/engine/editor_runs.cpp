/*
 * Takes an editor's action list through a whole run: seeds the call stack, opens the tracking,
 * runs the list on a separate thread, closes the tracking and stores the history. The cancel flag
 * carried by the tracking is handed to the run, which ties a stop request to this list. Each
 * return after the tracking is opened comes after the call that ends it, and history is written
 * only once the run has given an outcome.
 */
#include "engine/editor_runs.hpp"

#include <fmt/format.h>

#include "core/logging.hpp"
#include "core/panic.hpp"
#include "engine/call_stack.hpp"
#include "engine/held_input.hpp"
#include "engine/run_loop.hpp"
#include "engine/tracking.hpp"
#include "history/task_repository.hpp"

namespace velto::engine {
namespace {

namespace history = velto::history;

std::vector<history::ExecutionStepInput> step_inputs(const std::vector<ExecutionStep>& steps) {
    std::vector<history::ExecutionStepInput> out;
    out.reserve(steps.size());
    for (const ExecutionStep& s : steps) out.push_back({s.node_id, s.status, s.edge_id, s.error_message, s.timestamp});
    return out;
}

void record(const RunServices& services, const std::string& macro_id, const std::string& macro_name,
            const RunOutcome& outcome) {
    history::EditorExecution run;
    run.macro_id = macro_id;
    run.macro_name = macro_name;
    run.steps = step_inputs(outcome.steps);
    run.success = outcome.success;
    run.executed_actions = static_cast<std::int64_t>(outcome.executed_actions);
    run.error_message = outcome.error_message;
    run.failed_action_id = outcome.failed_action_id;
    run.error_category = outcome.error_category;
    history::record_editor_execution_public(services.database, run);
}

}  // namespace

RunResult run_editor_actions(const RunServices& services, std::vector<MacroAction> actions, core::CancelFlag cancel) {
    RunResult result = std::unexpected(core::AppError::input_init("Macro execution thread panicked"));
    // The function captures locals by reference, which works because the call returns only after
    // the thread has ended.
    auto joined = services.run_threads().run_and_join([&] {
        // These locals end in reverse order: the context first, then the HeldInputRelease, and the
        // count last, so the run is still counted while the release ends.
        const core::ExecutionManager::RunScope counted = services.executions.count_run();
        HeldInputRelease release(services.platform);
        RunContext context = program_run_context(services, CancelToken(std::move(cancel)));
        result = run_actions(std::move(actions), context);
    });
    if (joined) return result;
    if (joined.error().kind == RunThreadFailure::Kind::NotStarted)
        return std::unexpected(
            core::AppError::input_init(fmt::format("Failed to spawn macro execution thread: {}", joined.error().reason)));
    return std::unexpected(core::AppError::input_init("Macro execution thread panicked"));
}

std::expected<void, core::CommandError> execute_macro_actions_from_editor(const RunServices& services,
                                                                          std::vector<MacroAction> actions,
                                                                          const std::optional<std::string>& macro_id,
                                                                          const std::optional<std::string>& macro_name) {
    // With macro A as the first id, a reference back to A inside the list is met as A -> A and can
    // be refused; without an id the stacks are left as they came.
    if (macro_id) inject_macro_call_stack(actions, CallStack{*macro_id});
    // The size has to be read here, because the list is moved away below.
    std::optional<TrackedExecution> tracked =
        begin_tracked_execution(services.app, services.executions, macro_id, macro_name, actions.size());
    // Without tracking the flag stays null, and a token built on it can never report a stop.
    core::CancelFlag cancel = tracked ? tracked->cancel_flag : nullptr;

    RunResult result;
    try {
        result = run_editor_actions(services, std::move(actions), std::move(cancel));
    } catch (...) {
        std::string reason = "unknown panic";
        try {
            reason = core::diagnostics::report_panic(std::current_exception());
        } catch (...) {
        }
        const std::string message = fmt::format("Macro execution task failed: {}", reason);
        end_tracked_execution(services.app, tracked, macro_id, macro_name, false, message);
        return std::unexpected(core::CommandError(core::ErrorCategory::SystemError, message));
    }

    if (!result) {
        const std::string text = result.error().to_string();
        end_tracked_execution(services.app, tracked, macro_id, macro_name, false, text);
        core::Logger::log(core::LogCategory::Error, fmt::format("Failed to execute macro actions: {}", text));
        return std::unexpected(core::CommandError::from_app_error(result.error()));
    }

    const RunOutcome& outcome = *result;
    // A stop comes back as an outcome whose category text is that of Cancelled, so it is told
    // apart from a failure by comparing names.
    const bool stopped = outcome.error_category == core::category_name(core::ErrorCategory::Cancelled);
    // A failed run is never announced as completed, even one that gave no message.
    std::optional<std::string> failure;
    if (!stopped && !outcome.success) failure = outcome.error_message.value_or("Execution failed");
    end_tracked_execution(services.app, tracked, macro_id, macro_name, stopped, failure);
    // Stopped and failed outcomes are stored too; the two error returns above end before this
    // point and store nothing.
    if (macro_id && macro_name) record(services, *macro_id, *macro_name, outcome);
    if (outcome.success || stopped) return {};
    return std::unexpected(outcome_error(outcome.error_message, outcome.error_category));
}

}  // namespace velto::engine
