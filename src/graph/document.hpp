#pragma once
// A graph macro's document: nodes and edges as the page's graph editor writes them, and
// the strict reader that turns its JSON (stored text, or the editor's parsed argument) into
// them. The back end only reads documents; it never writes one.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::graph {

struct GraphNode {
    std::string id;
    std::string type;
    nlohmann::json parameters = nlohmann::json::object();
    bool is_enabled = true;                     // "isEnabled"
    std::optional<std::uint32_t> repeat_count;  // "repeatCount"
};

struct GraphEdge {
    std::string id;
    std::string source;
    std::string source_handle;  // "sourceHandle"
    std::string target;
    std::optional<std::string> target_handle;  // "targetHandle"
    std::optional<std::uint64_t> delay_ms;     // "delayMs"
};

struct MacroGraph {
    std::vector<GraphNode> nodes;
    std::vector<GraphEdge> edges;
};

// Deepest nesting of arrays and objects a graph document may have, wherever it comes from.
inline constexpr std::size_t kMaxGraphDepth = 128;

// Reads the stored text of a document. Errors are the reader's wording followed by
// " at line {} column {}" (1-based): "missing field `edges`", "duplicate field `id`",
// "invalid type: string \"x\", expected a boolean", "invalid value: integer `-1`, expected
// u32", "invalid length 1, expected struct GraphNode with 5 elements", "trailing
// characters", "recursion limit exceeded".
std::expected<MacroGraph, std::string> deserialize_graph(std::string_view text);

// Reads an already parsed document by the same rules; errors carry no position. A repeated
// key has already been reduced to one by the parser that made the value.
std::expected<MacroGraph, std::string> read_graph_value(const nlohmann::json& value);

}  // namespace velto::graph
