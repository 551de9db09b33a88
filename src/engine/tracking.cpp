/*
 * Opens and closes a run that the page can follow. Beginning creates an id, registers it with the
 * execution manager and then sends the started event; the caller keeps the returned value for the
 * length of the run and hands it to the end function, which drops the registration before sending
 * one end event. All payloads grow from the same three-key object, and the events sent here pass
 * through one function that absorbs failures, so the registry's state does not depend on delivery.
 */
#include "engine/tracking.hpp"

#include "engine/outcome.hpp"
#include "storage/util.hpp"

namespace velto::engine {

using nlohmann::ordered_json;

void emit_ignoring_failure(core::App& app, std::string_view event, const ordered_json& payload) {
    try {
        (void)app.emit(event, payload);
    } catch (...) {
        // The shell going away mid-run is no reason for the run to fail.
    }
}

ordered_json started_payload(std::string_view execution_id, std::string_view macro_id, std::string_view macro_name,
                             std::uint64_t total_actions, std::int64_t started_at) {
    // Keys keep their insertion order, so starting from the common part puts the three identifying
    // keys first.
    ordered_json p = end_payload(execution_id, macro_id, macro_name);
    p["totalActions"] = total_actions;
    p["startedAt"] = started_at;
    return p;
}

ordered_json end_payload(std::string_view execution_id, std::string_view macro_id, std::string_view macro_name) {
    ordered_json p = ordered_json::object();
    p["executionId"] = execution_id;
    p["macroId"] = macro_id;
    p["macroName"] = macro_name;
    return p;
}

ordered_json background_failed_payload(std::string_view execution_id, std::string_view macro_id, std::string_view macro_name,
                                       const core::CommandError& error) {
    // "error" is an object here, while end_tracked_execution puts plain text under the same key.
    ordered_json p = end_payload(execution_id, macro_id, macro_name);
    p["background"] = true;
    p["error"] = ordered_json(error.to_json());
    return p;
}

std::optional<TrackedExecution> begin_tracked_execution(core::App& app, core::ExecutionManager& executions,
                                                        const std::optional<std::string>& macro_id,
                                                        const std::optional<std::string>& macro_name,
                                                        std::uint64_t total_actions) {
    if (!macro_id) return std::nullopt;
    std::string execution_id = storage::new_uuid_v4();
    const std::string name = macro_name.value_or(std::string());
    // Registered before the event goes out, so that a page answering the event with a stop request
    // finds the entry.
    core::ExecutionManager::Started started = executions.start(execution_id, *macro_id, name);
    emit_ignoring_failure(app, kExecutionStartedEvent,
                          started_payload(execution_id, *macro_id, name, total_actions, now_ms()));
    // The id is moved only now, after the registry and the payload have read it. The guard has to
    // leave with the result, since its end takes the entry away.
    return TrackedExecution{std::move(execution_id), std::move(started.cancel), std::move(started.guard)};
}

// Call it once for each run: `tracked` is not reset, so it would still count as a run on a second
// call.
void end_tracked_execution(core::App& app, std::optional<TrackedExecution>& tracked,
                           const std::optional<std::string>& macro_id, const std::optional<std::string>& macro_name,
                           bool stopped, const std::optional<std::string>& error) {
    if (!tracked || !macro_id) return;
    tracked->registration.finish();
    ordered_json payload = end_payload(tracked->execution_id, *macro_id, macro_name.value_or(std::string()));
    if (stopped) {
        emit_ignoring_failure(app, kExecutionStoppedEvent, payload);
    } else if (error) {
        payload["error"] = *error;
        emit_ignoring_failure(app, kExecutionFailedEvent, payload);
    } else {
        emit_ignoring_failure(app, kExecutionCompletedEvent, payload);
    }
}

}  // namespace velto::engine
