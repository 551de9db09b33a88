/*
 * Builds the three ways a run can end and turns a failed one into a command error. Success is set
 * only by the completed form; the others leave it false and are told apart by their category.
 */
#include "engine/outcome.hpp"

#include <chrono>

namespace velto::engine {

RunOutcome RunOutcome::completed(std::uint64_t executed, std::vector<ExecutionStep> steps) {
    RunOutcome o;
    o.success = true;
    o.executed_actions = executed;
    o.steps = std::move(steps);
    return o;
}

RunOutcome RunOutcome::failure(std::uint64_t executed, std::string action_id, std::uint64_t index,
                               const core::AppError& error, std::vector<ExecutionStep> steps) {
    RunOutcome o;
    o.executed_actions = executed;
    o.failed_action_index = index;
    o.failed_action_id = std::move(action_id);
    o.error_message = error.to_string();
    o.error_category = std::string(core::category_name(error.category()));
    // Kept whole beside its text and category name, so a calling macro can pass on the original.
    o.error = error;
    o.steps = std::move(steps);
    return o;
}

RunOutcome RunOutcome::stopped(std::uint64_t executed, std::vector<ExecutionStep> steps) {
    RunOutcome o;
    o.executed_actions = executed;
    o.error_message = std::string(kStoppedMessage);
    // This category is what was_stopped looks for; no action is named and no error object is set.
    o.error_category = std::string(core::category_name(core::ErrorCategory::Cancelled));
    o.steps = std::move(steps);
    return o;
}

bool RunOutcome::was_stopped() const {
    // An action that fails with a Cancelled error therefore also counts as a stop.
    return !success && error_category == core::category_name(core::ErrorCategory::Cancelled);
}

core::CommandError outcome_error(const std::optional<std::string>& message, const std::optional<std::string>& category) {
    return core::CommandError(category ? core::category_from_name(*category) : core::ErrorCategory::Unknown,
                              message ? *message : std::string("Execution failed"));
}

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace velto::engine
