/*
 * Runs a list of actions in order, sending start and end events, collecting steps and turning each
 * way of ending into a result. Run holds the state of one pass: the loop updates it as actions
 * start and finish, and stopped, failed and after_fault build the outcome from it. These move the
 * steps out, so a Run serves for a single call of go. Pauses go through the context's clock, and
 * single executions through execute_once.
 */
#include "engine/run_loop.hpp"

#include <fmt/format.h>

#include "core/logging.hpp"
#include "core/panic.hpp"
#include "engine/catalogue.hpp"
#include "engine/nested_call.hpp"
#include "engine/repetition.hpp"

namespace velto::engine {
namespace {

ExecutionStep make_step(const std::string& id, std::string_view status, std::optional<std::string> error = {}) {
    return ExecutionStep{id, std::string(status), std::nullopt, std::move(error), now_ms()};
}

bool is_wait(std::string_view action_type) {
    const ArmInfo* arm = find_arm(action_type);
    return arm != nullptr && arm->arm == Arm::Delay;
}

// The refusal comes first, so an action whose stored repeat count was out of range fails with that
// reason and never reaches a macro call or the catalogue.
ReferenceResult execute_once(const MacroAction& action, RunContext& context) {
    if (action.refusal) return {std::unexpected(*action.refusal)};
    if (is_macro_reference_type(action.action_type)) return execute_referenced_macro_action(action, context);
    return {context.catalogue.dispatch(action, context)};
}

class Run {
public:
    explicit Run(RunContext& context) : ctx_(context) {}

    RunResult go(std::vector<MacroAction>& actions) {
        try {
            return loop(actions);
        } catch (...) {
            return after_fault(std::current_exception());
        }
    }

private:
    std::int64_t here() const { return static_cast<std::int64_t>(position_); }
    std::int64_t previous() const { return here() - 1; }

    // The index belongs to the action that current_ names: here() while it is executing,
    // previous() once position_ has moved past it. Before the first action starts, previous() is
    // -1 and current_ is empty.
    RunOutcome stopped(std::int64_t index) {
        emit_action_end(ctx_.events, current_, index);
        return RunOutcome::stopped(executed_, std::move(steps_));
    }

    // Takes the position before it advances, so the end event, the failure event, the failed step
    // and the outcome all describe the same action. Earlier executions stay counted in executed_.
    RunOutcome failed(const std::string& id, const core::AppError& error) {
        const std::string text = error.to_string();
        emit_action_end(ctx_.events, id, here());
        emit_event(ctx_.events, kNodeFailedEvent, node_failed_payload(id, text));
        steps_.push_back(make_step(id, kStepFailed, text));
        return RunOutcome::failure(executed_, id, position_, error, std::move(steps_));
    }

    RunResult loop(std::vector<MacroAction>& actions) {
        Pacing& clock = ctx_.clock();
        for (const MacroAction& action : actions) {
            // Read for every entry, disabled ones too.
            if (ctx_.cancel.is_cancelled()) return stopped(previous());
            if (!action.is_enabled) continue;

            if (is_wait(action.action_type)) {
                auto ms = delay_duration_ms(action);
                // This leaves as the outer error, not as a failed outcome, so the steps collected
                // so far are not returned.
                if (!ms) return std::unexpected(std::move(ms.error()));
                core::Logger::log(core::LogCategory::System, fmt::format("Executing delay: {}ms", *ms));
                if (!clock.sleep_unless_cancelled(ctx_.cancel, *ms)) return stopped(previous());
                after_wait_ = true;
                continue;
            }

            // Two neighbouring actions are 50 ms apart, also when a disabled one stands between
            // them. With a wait of 200 ms in between, only the 200 ms are spent.
            if (started_ && !after_wait_) clock.pause(kActionGapMs);
            after_wait_ = false;
            // The end of the previous action follows the start of this one.
            emit_event(ctx_.events, kActionStartEvent, action_event_payload(action.id, here()));
            emit_action_end(ctx_.events, current_, previous());
            current_ = action.id;

            // No count means one execution. A count of 0 skips the loop below, yet the action
            // still gets its events, a passed step and a position.
            const std::uint64_t repetitions = action.repeat_count.value_or(1);
            // A run that cannot be cancelled would never leave an endless loop, so there the flag
            // is ignored and the count applies.
            const bool infinite = ctx_.cancel.can_cancel() && is_infinite_repeat(action.parameters, true);
            const MacroAction single = single_repeat_action(action);
            in_action_ = true;
            for (std::uint64_t i = 0; infinite || i < repetitions; ++i) {
                if (ctx_.cancel.is_cancelled()) return stopped(here());
                if (i > 0 &&
                    !clock.sleep_unless_cancelled(ctx_.cancel, effective_repeat_delay_ms(action.parameters, infinite)))
                    return stopped(here());
                ReferenceResult r = execute_once(single, ctx_);
                if (r.stopped) return stopped(here());
                if (!r.result) return failed(action.id, r.result.error());
                // Counts repetitions, not actions: an action with a count of 3 adds 3 here but a
                // single step.
                ++executed_;
            }
            in_action_ = false;
            steps_.push_back(make_step(action.id, kStepPassed));
            started_ = true;
            ++position_;
        }
        emit_action_end(ctx_.events, current_, previous());
        return RunOutcome::completed(executed_, std::move(steps_));
    }

    RunResult after_fault(std::exception_ptr fault) {
        std::string message = "unknown panic";
        try {
            message = core::diagnostics::report_panic(fault);
        } catch (...) {
        }
        const core::AppError error = core::AppError::input_init("Macro execution panicked: " + message);
        // A fault inside an action is reported like an ordinary failure of it. Outside one, for
        // instance while sending a start event, no action is blamed: the outcome carries the error
        // and the finished steps, and no node events are sent.
        if (in_action_ && current_) return failed(*current_, error);
        RunOutcome o;
        o.executed_actions = executed_;
        o.error_message = error.to_string();
        o.error_category = std::string(core::category_name(error.category()));
        o.error = error;
        o.steps = std::move(steps_);
        return o;
    }

    RunContext& ctx_;
    std::uint64_t executed_ = 0;
    // The number of actions finished so far, which is also the zero-based index of the one
    // executing.
    std::uint64_t position_ = 0;
    std::optional<std::string> current_;
    std::vector<ExecutionStep> steps_;
    bool started_ = false;
    bool after_wait_ = false;
    // Stays true when an execution throws, which is how after_fault knows that current_ names the
    // action at fault.
    bool in_action_ = false;
};

}  // namespace

RunResult run_actions(std::vector<MacroAction> actions, RunContext& context) {
    Run run(context);
    return run.go(actions);
}

}  // namespace velto::engine
