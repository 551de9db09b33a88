#pragma once
// Tracked runs: a run the page can follow and stop. It has an execution id, an entry in the
// execution registry holding its cancel flag, the event "macro-execution-started" at its
// beginning and exactly one end event, sent after the entry is gone.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/app.hpp"
#include "core/error.hpp"
#include "core/executions.hpp"

namespace velto::engine {

inline constexpr std::string_view kExecutionStartedEvent = "macro-execution-started";
inline constexpr std::string_view kExecutionCompletedEvent = "macro-execution-completed";
inline constexpr std::string_view kExecutionFailedEvent = "macro-execution-failed";
inline constexpr std::string_view kExecutionStoppedEvent = "macro-execution-stopped";
inline constexpr std::string_view kMacroExecutedEvent = "macro-executed";

struct TrackedExecution {
    std::string execution_id;  // a version-4 UUID, lower-case and hyphenated
    core::CancelFlag cancel_flag;
    // Holds the registration; its end removes the entry only while it is still this run's.
    core::ExecutionManager::Guard registration;
};

// Sends an event to every view; a failure to hand it over is ignored, since a run never
// changes course because the page missed an event.
void emit_ignoring_failure(core::App& app, std::string_view event, const nlohmann::ordered_json& payload);

// {"executionId", "macroId", "macroName", "totalActions", "startedAt"}
nlohmann::ordered_json started_payload(std::string_view execution_id, std::string_view macro_id, std::string_view macro_name,
                                       std::uint64_t total_actions, std::int64_t started_at);
// {"executionId", "macroId", "macroName"}: the common part of every end event.
nlohmann::ordered_json end_payload(std::string_view execution_id, std::string_view macro_id, std::string_view macro_name);
// The failed event of a background run: the end payload with "background": true and the
// error as its {"category", "message"} object.
nlohmann::ordered_json background_failed_payload(std::string_view execution_id, std::string_view macro_id,
                                                 std::string_view macro_name, const core::CommandError& error);

// Registers a run and announces it. None, and nothing registered or sent, without a macro
// id: such a run cannot be followed or stopped. A missing name is the empty text.
std::optional<TrackedExecution> begin_tracked_execution(core::App& app, core::ExecutionManager& executions,
                                                        const std::optional<std::string>& macro_id,
                                                        const std::optional<std::string>& macro_name,
                                                        std::uint64_t total_actions);

// Removes the registration, then sends "macro-execution-stopped" when stopped (whatever the
// error), else "macro-execution-failed" with "error" the text when there is one, else
// "macro-execution-completed". Nothing without a tracked run or a macro id.
void end_tracked_execution(core::App& app, std::optional<TrackedExecution>& tracked,
                           const std::optional<std::string>& macro_id, const std::optional<std::string>& macro_name,
                           bool stopped, const std::optional<std::string>& error);

}  // namespace velto::engine
