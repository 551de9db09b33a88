/*
 * Supplies the walk with its graph checks, lookups, variables and step records. validate_graph has
 * to pass before a GraphRuntime is built, since the index assumes unique ids and one edge per
 * output. The runtime then answers lookups with pointers into the caller's graph and keeps local
 * and global variables in two separate maps. Comparisons for loop and while nodes read a variable
 * from there and hand its text to compare_values, which treats it as a number where both sides
 * allow it.
 */
#include "graph/runtime.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "core/text.hpp"

namespace velto::graph {
namespace {

// Text made of white space alone counts as empty, so an id of two spaces is refused as well.
bool blank(std::string_view text) { return core::trim_unicode_whitespace(text).empty(); }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: std::tolower is undefined for negative values, which a plain char may hold
    // for non-ASCII bytes.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A whole decimal number: sign, digits with an optional fraction and exponent, or one of
// the words inf, infinity and nan in any case; nothing else, no white space.
std::optional<double> parse_number(std::string_view text) {
    // The sign is taken off here because std::from_chars accepts no leading plus. A second sign,
    // as in "--5", then fails the digit scan.
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) return negative ? -HUGE_VAL : HUGE_VAL;
    if (equals_ignoring_case(body, "nan")) return std::nan("");

    // Checks the whole shape before converting. Digits are counted on both sides of the point, so
    // "5." and ".5" pass and "." does not; "1e" fails for want of exponent digits.
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i, ++exponent;
        if (exponent == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;

    double value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // from_chars leaves `value` untouched in this case, so the result is chosen from the
    // exponent's sign: "1e999" becomes infinity and "1e-999" zero. Reading the character after the
    // "e" stays in bounds because the scan demanded at least one exponent digit.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the nearest of infinity or zero.
        const bool huge = body.find_first_of("eE") == std::string_view::npos || body[body.find_first_of("eE") + 1] != '-';
        value = huge ? HUGE_VAL : 0.0;
    } else if (ec != std::errc() || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace

// Also used by the walk when a global variable cannot be stored, so that failure carries the same
// prefix.
core::AppError invalid_graph(std::string_view message) {
    return core::AppError::input_init(fmt::format("Invalid macro graph: {}", message));
}

// Reports the first fault found. Nodes are gone through before edges because the edge checks need
// the full set of ids. The sets hold views into the graph's own strings, which stay valid as the
// graph is not changed here.
std::expected<void, core::AppError> validate_graph(const MacroGraph& graph) {
    std::unordered_set<std::string_view> node_ids;
    for (const GraphNode& n : graph.nodes) {
        if (blank(n.id)) return std::unexpected(invalid_graph("a node has an empty id"));
        if (!node_ids.insert(n.id).second)
            return std::unexpected(invalid_graph(fmt::format("duplicate node id '{}'", n.id)));
        if (n.repeat_count && *n.repeat_count == 0)
            return std::unexpected(invalid_graph(fmt::format("node '{}' has a repeat count of zero", n.id)));
    }
    const GraphNode* start = nullptr;
    for (const GraphNode& n : graph.nodes)
        if (n.id == "start") {
            // Ids are known to be unique by now, so the first match is the sole one.
            start = &n;
            break;
        }
    if (start == nullptr) return std::unexpected(invalid_graph("missing start node"));
    if (start->type != "start") return std::unexpected(invalid_graph("the node named 'start' has the wrong type"));

    std::unordered_set<std::string_view> edge_ids;
    std::unordered_set<std::string> outputs;
    bool start_has_next = false;
    for (const GraphEdge& e : graph.edges) {
        if (!edge_ids.insert(e.id).second)
            return std::unexpected(invalid_graph(fmt::format("duplicate edge id '{}'", e.id)));
        if (!node_ids.contains(e.source))
            return std::unexpected(
                invalid_graph(fmt::format("edge '{}' references missing source node '{}'", e.id, e.source)));
        if (!node_ids.contains(e.target))
            return std::unexpected(
                invalid_graph(fmt::format("edge '{}' references missing target node '{}'", e.id, e.target)));
        if (blank(e.source_handle))
            return std::unexpected(invalid_graph(fmt::format("edge '{}' has an empty source handle", e.id)));
        // Node ids never hold a NUL byte from the page, but a document could: keep the pair
        // apart by length rather than by a separator.
        std::string key = std::to_string(e.source.size()) + ":" + e.source + e.source_handle;
        // Source "a" with handle "bc" gives "1:abc", and "ab" with "c" gives "2:abc"; without the
        // length the two would collide. One edge per output is what lets find_edge answer with a
        // single edge.
        if (!outputs.insert(std::move(key)).second)
            return std::unexpected(
                invalid_graph(fmt::format("node '{}' has multiple edges on output '{}'", e.source, e.source_handle)));
        if (e.source == "start" && e.source_handle == "next") start_has_next = true;
    }
    // Start is the one node whose output must be connected. Other outputs may be left open, and
    // the walk completes when it reaches one.
    if (!start_has_next) return std::unexpected(invalid_graph("start node has no 'next' edge"));
    return {};
}

// The first four operators compare plain text, so "1" does not equal "1.0". An operator not listed
// here answers false.
bool compare_values(std::string_view current, std::string_view op, std::string_view expected) {
    if (op == "equals") return current == expected;
    if (op == "notEquals") return current != expected;
    if (op == "contains") return current.find(expected) != std::string_view::npos;
    if (op == "notContains") return current.find(expected) == std::string_view::npos;
    const bool less = op == "lessThan";
    if (!less && op != "greaterThan") return false;
    const auto a = parse_number(current);
    const auto b = parse_number(expected);
    // Both sides must be numbers for this: "9" is less than "10" here. Against "10a" the
    // comparison falls back to text, where "9" sorts after "1" and is not less.
    if (a && b) return less ? *a < *b : *a > *b;  // false with a NaN on either side
    return less ? current < expected : current > expected;
}

// A value of another JSON type is not converted: the number 5 yields the fallback, just as a
// missing key does.
std::string text_parameter(const nlohmann::json& params, std::string_view key, std::string_view fallback) {
    if (params.is_object()) {
        auto it = params.find(key);
        if (it != params.end() && it->is_string()) return it->get<std::string>();
    }
    return std::string(fallback);
}

GraphRuntime::GraphRuntime(const MacroGraph& graph, std::map<std::string, std::string> globals)
    : globals_(std::move(globals)) {
    by_id_.reserve(graph.nodes.size());
    // Stores addresses of elements in the caller's vectors, so the graph must outlive the runtime
    // and its lists must not grow or shrink meanwhile.
    for (const GraphNode& n : graph.nodes) by_id_[n.id].node = &n;
    for (const GraphEdge& e : graph.edges) {
        auto& list = by_id_[e.source].edges;
        auto same = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == e.source_handle; });
        // A later edge on the same output replaces the earlier one. A validated graph holds no
        // such pair.
        if (same != list.end()) same->second = &e;
        else list.emplace_back(e.source_handle, &e);
    }
}

const GraphNode* GraphRuntime::find_node(std::string_view id) const {
    auto it = by_id_.find(std::string(id));
    return it == by_id_.end() ? nullptr : it->second.node;
}

// Null stands for an unknown node and for an unconnected output alike; the walk treats both as the
// end of the path.
const GraphEdge* GraphRuntime::find_edge(std::string_view node_id, std::string_view handle) const {
    auto it = by_id_.find(std::string(node_id));
    if (it == by_id_.end()) return nullptr;
    for (const auto& [h, edge] : it->second.edges)
        if (h == handle) return edge;
    return nullptr;
}

// Nothing means never set, which differs from set to empty text. The two scopes do not fall back
// on each other, so a local lookup cannot find a global of the same name.
std::optional<std::string> GraphRuntime::resolve_variable(std::string_view scope, std::string_view name) const {
    if (scope == "global") {
        auto it = globals_.find(std::string(name));
        if (it == globals_.end()) return std::nullopt;
        return it->second;
    }
    auto it = locals_.find(std::string(name));
    if (it == locals_.end()) return std::nullopt;
    return it->second;
}

void GraphRuntime::set_local_variable(const std::string& name, std::string value) { locals_[name] = std::move(value); }
// Changes the run's copy alone; the database write is done by the walk beforehand.
void GraphRuntime::set_global_variable(const std::string& name, std::string value) { globals_[name] = std::move(value); }

// An unset variable is compared as empty text, so "equals" with an empty value holds for it.
// Against "5", "lessThan" holds as well: empty text is no number, and as text it sorts first.
bool GraphRuntime::evaluate_comparison(const nlohmann::json& params) const {
    const std::string scope = text_parameter(params, "scope", "local");
    const std::string name = text_parameter(params, "variableId");
    const std::string op = text_parameter(params, "operator", "equals");
    const std::string expected = text_parameter(params, "value");
    return compare_values(resolve_variable(scope, name).value_or(""), op, expected);
}

void record_step_passed(std::vector<engine::ExecutionStep>& steps, const std::string& node_id,
                        std::optional<std::string> edge_id) {
    // Filled by position, so the order of ExecutionStep's members matters: the edge id and the
    // message are both optional strings and could be swapped unnoticed.
    steps.push_back({node_id, std::string(engine::kStepPassed), std::move(edge_id), std::nullopt, engine::now_ms()});
}

// Carries no edge id, as a failed node is not left by any edge.
void record_step_failed(std::vector<engine::ExecutionStep>& steps, const std::string& node_id, std::string message) {
    steps.push_back({node_id, std::string(engine::kStepFailed), std::nullopt, std::move(message), engine::now_ms()});
}

}  // namespace velto::graph
