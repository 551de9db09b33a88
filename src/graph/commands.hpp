#pragma once
// Graph runs started from outside the graph subsystem: a stored graph macro run by id or
// called from another macro, and the editor's run of the graph it shows.

#include <expected>
#include <optional>
#include <string>

#include "core/error.hpp"
#include "engine/program_run.hpp"
#include "graph/document.hpp"

namespace velto::dispatch {
class CommandSet;
}
namespace velto::engine {
class Catalogue;
}

namespace velto::graph {

// The runners the engine hands stored and called graph macros to: the document read from
// its text (a text that does not read is the caller's failure, in its own words), the call
// stack written into its macro-reference nodes, and the graph run with the caller's context.
void add_graph_runners(engine::RunServices& services);

// Installs the runners above into the program's catalogue, so that every run's services
// made over it (engine::run_services) carry them.
void install_graph_runners(engine::Catalogue& catalogue);

// The editor's run of `graph`: tracked when a macro id is given (started event, stop flag,
// one end event), on a run thread of its own, recorded as "editor_{id}" with its step rows
// when the name is given too. Answers nothing when it succeeded or was stopped, else the
// run's error or message with its category.
std::expected<void, core::CommandError> execute_macro_graph_from_editor(const engine::RunServices& services,
                                                                        const MacroGraph& graph,
                                                                        const std::optional<std::string>& macro_id,
                                                                        const std::optional<std::string>& macro_name);

// Registers the GraphExecutor commands.
void register_graph_commands(dispatch::CommandSet& commands);

}  // namespace velto::graph
