#pragma once
// What a graph run keeps while it walks: nodes by id, edges by (source, output), the run's
// local and global variables; the structural checks made before a walk starts; and the
// comparison of variable texts that loops, while nodes and checks share.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.hpp"
#include "engine/outcome.hpp"
#include "graph/document.hpp"

namespace velto::graph {

// The most node visits one run may make, its check chains included.
inline constexpr std::uint32_t kMaxGraphSteps = 100000;
inline constexpr std::string_view kStepLimitText =
    "Graph execution exceeded the maximum step limit (possible infinite loop)";

// System InputInit "Invalid macro graph: {message}".
core::AppError invalid_graph(std::string_view message);

// The first broken structural rule, as invalid_graph; nothing when the graph can be walked.
std::expected<void, core::AppError> validate_graph(const MacroGraph& graph);

// Equals and notEquals compare bytes; lessThan and greaterThan compare numbers when both
// texts are wholly decimal numbers, else bytes; contains and notContains look for the
// expected text. Any other operator is never true.
bool compare_values(std::string_view current, std::string_view op, std::string_view expected);

// The text of a parameter that holds a JSON string, else `fallback`.
std::string text_parameter(const nlohmann::json& params, std::string_view key, std::string_view fallback = {});

class GraphRuntime {
public:
    GraphRuntime(const MacroGraph& graph, std::map<std::string, std::string> globals);

    const GraphNode* find_node(std::string_view id) const;
    const GraphEdge* find_edge(std::string_view node_id, std::string_view handle) const;

    // "global" exactly reads the globals, every other scope the locals.
    std::optional<std::string> resolve_variable(std::string_view scope, std::string_view name) const;
    void set_local_variable(const std::string& name, std::string value);
    void set_global_variable(const std::string& name, std::string value);

    // "scope", "variableId", "operator" (default "equals") and "value" of a node's
    // parameters: the variable (empty when unset) compared with the value.
    bool evaluate_comparison(const nlohmann::json& params) const;

private:
    struct Outputs {
        const GraphNode* node = nullptr;
        std::vector<std::pair<std::string, const GraphEdge*>> edges;  // by source handle
    };
    std::unordered_map<std::string, Outputs> by_id_;
    std::unordered_map<std::string, std::string> locals_;
    std::map<std::string, std::string> globals_;
};

void record_step_passed(std::vector<engine::ExecutionStep>& steps, const std::string& node_id,
                        std::optional<std::string> edge_id);
void record_step_failed(std::vector<engine::ExecutionStep>& steps, const std::string& node_id, std::string message);

}  // namespace velto::graph
