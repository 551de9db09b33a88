/*
 * Answers whether a macro's JSON texts are shallow enough to store, by passing each text with its
 * limit to core::json_depth_error and putting what was wrong in front of the answer.
 */
#include "macros/stored_json.hpp"

namespace velto::macros::models {

std::optional<std::string> parameters_depth_error(std::string_view parameters) {
    if (auto deep = core::json_depth_error(parameters, kMaxParametersDepth)) return "Invalid action parameters: " + *deep;
    return std::nullopt;
}

std::optional<std::string> graph_depth_error(std::string_view graph_json) {
    if (auto deep = core::json_depth_error(graph_json, kMaxGraphDepth)) return "Invalid macro graph: " + *deep;
    return std::nullopt;
}

std::optional<std::string> stored_json_error(const Macro& macro) {
    if (macro.graph_json) return graph_depth_error(*macro.graph_json);
    return std::nullopt;
}

// Stops at the first action that is too deep; an empty list passes.
std::optional<std::string> stored_json_error(const std::vector<MacroAction>& actions) {
    for (const auto& a : actions)
        if (auto e = parameters_depth_error(a.parameters)) return e;
    return std::nullopt;
}

}  // namespace velto::macros::models
