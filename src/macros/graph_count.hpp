#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace velto::macro_repository {

// Number of nodes of a graph document other than the entry node "start". A document that is
// absent or does not have the expected shape ({"nodes": [{"id": …}, …]}, or the positional
// forms [[…]] and ["id"]) counts 0; this never fails.
std::int64_t count_graph_nodes(const std::optional<std::string>& graph_json);

}  // namespace velto::macro_repository
