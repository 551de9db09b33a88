#pragma once
// What a run of an action list hands back: how it ended, how much it did, and one step
// record per action for the execution history.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace velto::engine {

// One step of a run, before the history stores it.
struct ExecutionStep {
    std::string node_id;  // the action's id
    std::string status;   // "passed" or "failed"
    std::optional<std::string> edge_id;
    std::optional<std::string> error_message;  // the error's display text, for "failed"
    std::int64_t timestamp = 0;                // ms since the Unix epoch, when recorded
};

inline constexpr std::string_view kStepPassed = "passed";
inline constexpr std::string_view kStepFailed = "failed";
inline constexpr std::string_view kStoppedMessage = "Execution stopped by user";

struct RunOutcome {
    bool success = false;
    std::uint64_t executed_actions = 0;  // successful executions, every repetition counted
    std::optional<std::uint64_t> failed_action_index;
    std::optional<std::string> failed_action_id;
    std::optional<std::string> error_message;   // the error's display text, or the stop text
    std::optional<std::string> error_category;  // a category name; "cancelled" when stopped
    // The failing action's own error, when one failed: a calling macro passes it on as it is.
    std::optional<core::AppError> error;
    std::vector<ExecutionStep> steps;

    static RunOutcome completed(std::uint64_t executed, std::vector<ExecutionStep> steps);
    static RunOutcome failure(std::uint64_t executed, std::string action_id, std::uint64_t index,
                              const core::AppError& error, std::vector<ExecutionStep> steps);
    static RunOutcome stopped(std::uint64_t executed, std::vector<ExecutionStep> steps);

    bool was_stopped() const;
};

// A run ends with an outcome, or with an error of the whole run (a wait whose duration
// cannot be worked out).
using RunResult = std::expected<RunOutcome, core::AppError>;

// The command error answering a failed run: the message ("Execution failed" when there is
// none) and the named category ("unknown" when there is none or the name is not one).
core::CommandError outcome_error(const std::optional<std::string>& message, const std::optional<std::string>& category);

// Milliseconds since the Unix epoch, now.
std::int64_t now_ms();

}  // namespace velto::engine
