#pragma once
// Runs of the action list an editor sends: on a run thread of their own, waited for, tracked
// when the editor names its macro, and recorded as the editor's history when it names both
// the macro and its name.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "engine/action.hpp"
#include "engine/outcome.hpp"
#include "engine/program_run.hpp"

namespace velto::engine {

// Runs the list on a new run thread and waits for it. A thread that cannot start answers
// System InputInit "Failed to spawn macro execution thread: {reason}", one that ends by a
// fault "Macro execution thread panicked".
RunResult run_editor_actions(const RunServices& services, std::vector<MacroAction> actions, core::CancelFlag cancel);

// The editor's run. With a macro id: the call stack seeded with it, the run tracked (started
// event, registration, one end event) and stoppable; with its name too, the history row
// "editor_{id}" with one step row per step. Answers nothing when the run succeeded or was
// stopped, else the run's message ("Execution failed" when it has none) with its category.
std::expected<void, core::CommandError> execute_macro_actions_from_editor(const RunServices& services,
                                                                          std::vector<MacroAction> actions,
                                                                          const std::optional<std::string>& macro_id,
                                                                          const std::optional<std::string>& macro_name);

}  // namespace velto::engine
