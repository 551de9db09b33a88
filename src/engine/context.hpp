#pragma once
// What a run, and every arm it hands an action to, may use besides the action itself. The
// operating system, stored macros and the page are reached only through here, so tests
// hand in fakes.

#include <expected>
#include <functional>
#include <string>

#include "core/error.hpp"
#include "engine/call_stack.hpp"
#include "engine/cancel.hpp"
#include "engine/events.hpp"
#include "engine/outcome.hpp"
#include "engine/pacing.hpp"
#include "macros/models.hpp"

namespace velto::platform {
struct Platform;
}

namespace velto::engine {

class Catalogue;
struct RunContext;

// Loads a stored macro with its rows (in position order), for a nested call.
using MacroLoader =
    std::function<std::expected<macros::models::MacroWithActions, core::CommandError>(const std::string& macro_id)>;

// A graph macro called from another macro: its document, and the stack to write into its
// macro-reference nodes before it runs with the caller's context.
struct GraphCall {
    std::string macro_id;
    std::string macro_name;
    std::string graph_json;
    CallStack stack;
};
// A document that cannot be read answers invalid_referenced_graph_error (nested_call.hpp).
using GraphRunner = std::function<RunResult(const GraphCall& call, RunContext& context)>;

struct RunContext {
    const Catalogue& catalogue;  // action type → arm
    CancelToken cancel{};        // none: the run cannot be stopped
    EventSink events{};          // empty: the run sends no event
    // Empty: the run has no application context, and a nested call fails.
    MacroLoader load_macro{};
    // Empty: a graph macro cannot be called from a list yet.
    GraphRunner run_graph{};
    platform::Platform* platform = nullptr;  // the operating system, for the arms
    Pacing* pacing = nullptr;                // null: the system clock

    Pacing& clock() const { return pacing != nullptr ? *pacing : system_pacing(); }
};

}  // namespace velto::engine
