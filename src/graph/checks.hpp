#pragma once
// The condition checks an if node's chain runs. A check answers a response with its English
// text when its condition holds, System InputInit with its French text when it does not,
// and the service's own error when the machine cannot be read. A chain has already waited
// the delay of the edge that led to the check.

#include <string_view>

#include "engine/catalogue.hpp"
#include "graph/document.hpp"
#include "graph/runtime.hpp"

namespace velto::platform {
struct Platform;
}

namespace velto::graph {

// Whether a chain runs this node type as a condition check (exact text).
bool is_check_type(std::string_view type);

// Runs the check of the node's type (is_check_type must hold). `platform` may be null: the
// checks that read the machine then fail with the reason.
engine::ActionResult run_check(const GraphNode& node, const GraphRuntime& runtime, platform::Platform* platform);

// A copy of the node whose "mode" is the value under `submode_key`, when the parameters
// hold that key; an unchanged copy otherwise.
GraphNode with_remapped_submode(const GraphNode& node, std::string_view submode_key);

}  // namespace velto::graph
