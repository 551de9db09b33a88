#pragma once
// A macro running another stored macro as one of its actions ("execute_macro",
// "run_macro", "run-macro"): the target's id from the parameters, the call-stack checks,
// the target loaded and run to its end on the caller's thread with the caller's context.

#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "engine/action.hpp"
#include "engine/catalogue.hpp"
#include "engine/context.hpp"

namespace velto::engine {

struct ReferenceResult {
    ActionResult result;
    // The called macro was stopped: the calling run ends as stopped too, not as failed.
    bool stopped = false;
};

// `containing_macro_id` is the macro holding the action, when the caller knows it (a graph
// run does; a list run relies on the stack written into its actions). It starts the stack
// when the action carries none. Success: "Referenced macro '{name}' completed"
// (SystemActions). Errors are System InputInit:
//   "Running another macro requires an application context"  (no loader in the context)
//   "No target macro was selected"           ("macroId", else "macro_id": text, trimmed, not empty)
//   "Recursive macro call blocked: A -> B -> A" / "Macro call depth exceeded the limit of 16"
//   "Unable to load referenced macro '{id}': {load error}"
//   "Referenced macro '{name}' is a graph macro, and graph runs are not available yet"
//   the called run's message, or "Referenced macro '{name}' failed" when it has none;
// the error of the action that failed inside the called run, and an error of the called
// run's whole (an invalid wait), are passed on unchanged: a failure deep in a chain of
// calls reads as that failure alone, with its own category.
ReferenceResult execute_referenced_macro_action(const MacroAction& action, RunContext& context,
                                                std::optional<std::string_view> containing_macro_id = std::nullopt);

// "Invalid graph in referenced macro '{name}': {reason}", for a graph runner that cannot
// read the called macro's document.
core::AppError invalid_referenced_graph_error(std::string_view macro_name, std::string_view reason);

}  // namespace velto::engine
