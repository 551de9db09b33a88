#pragma once
// Runs of a stored macro named by its id: as a graph when it stores a graph document, else
// as its action list. The history-keeping run writes one history row per run that got past
// loading; the background run is tracked, on a detached run thread of its own.

#include <expected>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "engine/program_run.hpp"

namespace velto::engine {

// Runs the macro on the calling thread, obeying the cancel flag of `execution_id` when the
// registry holds it (and none otherwise), and records the run under "shortcut_{id}". A
// successful run sends "macro-executed" with the macro's name. The error: the loader's own,
// or the run's message ("Execution failed" when it has none), classified by its wording.
// It registers nothing and sends none of the execution events.
std::expected<void, core::CommandError> execute_macro_by_id(const RunServices& services, const std::string& macro_id,
                                                            const std::optional<std::string>& execution_id);

// The same run without a cancel flag and without history. Answers differ from the run
// above: an unreadable graph "Failed to parse macro graph: {reason}", an error of the whole
// run its own conversion, an unsuccessful run its message with its stated category.
std::expected<void, core::CommandError> execute_macro_by_id_no_history(const RunServices& services,
                                                                       const std::string& macro_id);

// Registers a tracked run, sends "macro-execution-started" and starts the run above on a
// detached run thread; answers the execution id at once. That thread removes the
// registration and sends one end event: stopped when the flag is set at the end, whatever
// the run answered; else completed; else failed with "background": true and the error
// object. Answers without starting anything: "Failed to load macro: {…}" and "Macro has no
// actions" (invalid_parameters). A thread that cannot start: the registration is removed,
// the failed event sent and "Failed to spawn macro execution thread: {…}" answered.
std::expected<std::string, core::CommandError> execute_macro_by_id_async(const RunServices& services,
                                                                         const std::string& macro_id);

}  // namespace velto::engine
