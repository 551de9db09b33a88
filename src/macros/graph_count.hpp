#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <vector>

namespace velto::macros::repository {

// The part of a graph document that counting looks at: the nodes' ids. Every other member
// of the document and of its nodes is ignored.
struct GraphNodeCount {
    std::string id;
};
struct GraphShape {
    std::vector<GraphNodeCount> nodes;
};

// Reads a document's text as a GraphShape; none when it does not have that shape.
std::optional<GraphShape> read_graph_shape(const std::string& text);

// Number of nodes of a graph document other than the entry node "start". A document that is
// absent, nested deeper than kMaxJsonDepth, or does not have the expected shape
// ({"nodes": [{"id": …}, …]}, or the positional forms [[…]] and ["id"]) counts 0; this
// never fails.
std::int64_t count_graph_nodes(const std::optional<std::string>& graph_json);

}  // namespace velto::macros::repository
