// The graph reader. Value rules are applied to a parsed value; for stored text a watcher
// on the JSON reader first notes where each record and each known field was found, and
// refuses a known key given twice in one record, so a failure can be reported at its place.

#include <algorithm>
#include <array>
#include <limits>

#include "core/json_places.hpp"
#include "core/json_read.hpp"
#include "graph/document.hpp"

namespace velto::graph {
namespace {

using core::json_read::invalid_type;
using core::json_read::member;
using core::json_read::optional_unsigned;
using nlohmann::json;

// The readers address fields by position in these tables: `member(value, kNodeFields, 3)` is
// "isEnabled". Reordering or inserting a name therefore means changing the numbers in read_root,
// read_node, read_edge and kRootLists with it.
constexpr std::array<std::string_view, 2> kRootFields = {"nodes", "edges"};
constexpr std::array<std::string_view, 5> kNodeFields = {"id", "type", "parameters", "isEnabled", "repeatCount"};
constexpr std::array<std::string_view, 6> kEdgeFields = {"id",     "source",       "sourceHandle",
                                                         "target", "targetHandle", "delayMs"};

// The numeric value matters: deserialize_graph casts it to pick the record kind in kRecordKinds,
// so Root, Node and Edge must stay 0, 1 and 2 in step with that table.
enum class Kind : std::uint8_t { Root, Node, Edge };
using core::json_places::Spot;
// Where a failure belongs, named by record and field because a parsed value carries no text
// offsets. deserialize_graph turns it into an offset; read_graph_value drops it. `field` has a
// meaning just when `spot` is Field, and `index` is the record's place in its list.
struct Site {
    Kind kind = Kind::Root;
    std::size_t index = 0;
    Spot spot = Spot::Record;
    std::size_t field = 0;
};
struct ReadError {
    std::string message;
    Site site;
};

std::unexpected<ReadError> fail(std::string message, Site site) {
    return std::unexpected(ReadError{std::move(message), site});
}

// Answers an error or nothing, the reverse of the readers' expected results. An absent field is no
// error here and leaves `out` as it was; the shape_error call that ends each reader deals with
// absence. A null is refused like any other value that is not a string.
template <std::size_t N>
std::optional<ReadError> text_field(const json& record, const std::array<std::string_view, N>& fields, std::size_t field,
                                    std::string& out, Site at) {
    const json* v = member(record, fields, field);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) return ReadError{invalid_type(*v, "a string"), {at.kind, at.index, Spot::Field, field}};
    out = v->get<std::string>();
    return std::nullopt;
}

// Fields are checked in table order and the first failure ends the read, so `{"id": 5}` is
// reported for its id and not for the type it lacks. A record may be an object or an array.
std::expected<GraphNode, ReadError> read_node(const json& value, std::size_t index) {
    const Site at{Kind::Node, index};
    auto field_site = [&](std::size_t f) { return Site{Kind::Node, index, Spot::Field, f}; };
    if (!value.is_object() && !value.is_array()) return fail(invalid_type(value, "struct GraphNode"), at);
    GraphNode n;
    if (auto e = text_field(value, kNodeFields, 0, n.id, at)) return std::unexpected(std::move(*e));
    if (auto e = text_field(value, kNodeFields, 1, n.type, at)) return std::unexpected(std::move(*e));
    if (const json* v = member(value, kNodeFields, 2)) {
        // An explicit null is refused too, while an absent field keeps the default empty object.
        // Parameters are thus an object for every node read here, which lets later code call
        // `find` on them.
        if (!v->is_object()) return fail(invalid_type(*v, "a map"), field_site(2));
        n.parameters = *v;
    }
    if (const json* v = member(value, kNodeFields, 3)) {
        if (!v->is_boolean()) return fail(invalid_type(*v, "a boolean"), field_site(3));
        n.is_enabled = v->get<bool>();
    }
    if (const json* v = member(value, kNodeFields, 4)) {
        auto count = optional_unsigned<std::uint32_t>(*v, "u32");
        if (!count) return fail(std::move(count.error()), field_site(4));
        n.repeat_count = *count;
    }
    // Comes after the value checks, so a wrong value in a present field is reported ahead of a
    // fault in the record's shape. Such a fault has no field to point at, hence the place at the
    // record's end.
    if (auto e = core::json_read::shape_error(value, kNodeFields, 2, 2, "GraphNode"))
        return fail(std::move(*e), {Kind::Node, index, Spot::End});
    return n;
}

std::expected<GraphEdge, ReadError> read_edge(const json& value, std::size_t index) {
    const Site at{Kind::Edge, index};
    auto field_site = [&](std::size_t f) { return Site{Kind::Edge, index, Spot::Field, f}; };
    if (!value.is_object() && !value.is_array()) return fail(invalid_type(value, "struct GraphEdge"), at);
    GraphEdge e;
    if (auto r = text_field(value, kEdgeFields, 0, e.id, at)) return std::unexpected(std::move(*r));
    if (auto r = text_field(value, kEdgeFields, 1, e.source, at)) return std::unexpected(std::move(*r));
    if (auto r = text_field(value, kEdgeFields, 2, e.source_handle, at)) return std::unexpected(std::move(*r));
    if (auto r = text_field(value, kEdgeFields, 3, e.target, at)) return std::unexpected(std::move(*r));
    if (const json* v = member(value, kEdgeFields, 4)) {
        // Null and absent both leave target_handle empty. The source handle differs: it goes
        // through text_field, where null is an error.
        if (!v->is_null() && !v->is_string()) return fail(invalid_type(*v, "a string"), field_site(4));
        if (v->is_string()) e.target_handle = v->get<std::string>();
    }
    if (const json* v = member(value, kEdgeFields, 5)) {
        auto delay = optional_unsigned<std::uint64_t>(*v, "u64");
        if (!delay) return fail(std::move(delay.error()), field_site(5));
        e.delay_ms = *delay;
    }
    if (auto r = core::json_read::shape_error(value, kEdgeFields, 4, 4, "GraphEdge"))
        return fail(std::move(*r), {Kind::Edge, index, Spot::End});
    return e;
}

// Nodes are read before edges whatever their order in the text, so a document with faults in both
// lists reports the node's. The list position is passed down to give the error its place.
std::expected<MacroGraph, ReadError> read_root(const json& value) {
    if (!value.is_object() && !value.is_array()) return fail(invalid_type(value, "struct MacroGraph"), {});
    MacroGraph g;
    if (const json* v = member(value, kRootFields, 0)) {
        if (!v->is_array()) return fail(invalid_type(*v, "a sequence"), {Kind::Root, 0, Spot::Field, 0});
        g.nodes.reserve(v->size());
        for (std::size_t i = 0; i < v->size(); ++i) {
            auto n = read_node((*v)[i], i);
            if (!n) return std::unexpected(std::move(n.error()));
            g.nodes.push_back(std::move(*n));
        }
    }
    if (const json* v = member(value, kRootFields, 1)) {
        if (!v->is_array()) return fail(invalid_type(*v, "a sequence"), {Kind::Root, 0, Spot::Field, 1});
        g.edges.reserve(v->size());
        for (std::size_t i = 0; i < v->size(); ++i) {
            auto e = read_edge((*v)[i], i);
            if (!e) return std::unexpected(std::move(e.error()));
            g.edges.push_back(std::move(*e));
        }
    }
    if (auto e = core::json_read::shape_error(value, kRootFields, 2, 2, "MacroGraph"))
        return fail(std::move(*e), {Kind::Root, 0, Spot::End});
    return g;
}

// The nesting of a parsed value, without recursion: a value may be as deep as its own
// parser allowed, which is more than the graph reader accepts.
std::size_t depth_of(const json& root) {
    // Counts containers from the root down: a bare number gives 0, `[]` gives 1 and `[[1]]` gives
    // 2.
    std::size_t deepest = 0;
    std::vector<std::pair<const json*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        // Copied out rather than bound by reference, because pop_back destroys the entry and the
        // pushes below may reallocate the vector.
        auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        // Past the limit the exact depth no longer matters, so a huge value is not walked to its
        // end; the answer is then 129.
        if (deepest > kMaxGraphDepth) return deepest;
        for (const json& child : *v) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// ---- stored text ------------------------------------------------------------------------

// Where nesting first goes past the limit, brackets inside strings not counted.
std::optional<std::size_t> too_deep_at(std::string_view text) {
    // Runs on raw text before it is parsed, so the brackets need not balance. The `depth > 0` test
    // on closing brackets keeps a stray one from wrapping the unsigned count.
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Steps over the escaped character, so the quote in `\"` does not end the string and
            // expose later brackets to the count.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            // 128 open brackets pass and the 129th is refused. The offset returned lies just past
            // that bracket.
            if (++depth > kMaxGraphDepth) return i + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

// Pairs a root field with the kind of record its list holds: field 0, "nodes", with kind 1, and
// field 1, "edges", with kind 2.
constexpr std::array<core::json_places::ListField, 2> kRootLists = {{{0, 1}, {1, 2}}};
// In the order of Kind.
constexpr std::array<core::json_places::RecordKind, 3> kRecordKinds = {{
    {kRootFields, kRootLists},
    {kNodeFields},
    {kEdgeFields},
}};

// Stored graphs name places as "line 3 column 7".
constexpr std::string_view kBetween = " ";

std::string line_and_column(std::string_view text, std::size_t offset) {
    return core::json_places::line_and_column(text, offset, kBetween);
}

}  // namespace

// The depth test must come before the parse, which would otherwise meet the over-deep text first.
// Errors from the parse are passed on as they are; those from read_root still lack a place and get
// it here.
std::expected<MacroGraph, std::string> deserialize_graph(std::string_view text) {
    if (auto deep = too_deep_at(text)) return std::unexpected("recursion limit exceeded at " + line_and_column(text, *deep));

    auto placed = core::json_places::parse_with_places(text, kRecordKinds, kBetween, "the graph could not be read");
    if (!placed) return std::unexpected(std::move(placed.error()));

    auto graph = read_root(placed->value);
    if (!graph) {
        const Site& site = graph.error().site;
        // The site's four parts are the key to the offset noted while parsing, which is why the
        // readers have to name kind, index, spot and field exactly.
        const std::size_t at = placed->places.of(static_cast<std::size_t>(site.kind), site.index, site.spot, site.field);
        return std::unexpected(graph.error().message + " at " + line_and_column(text, at));
    }
    return std::move(*graph);
}

// Depth is measured on the value itself, as there is no text to scan. The site in the error is
// dropped with the text it would have pointed into.
std::expected<MacroGraph, std::string> read_graph_value(const nlohmann::json& value) {
    if (depth_of(value) > kMaxGraphDepth) return std::unexpected(std::string("recursion limit exceeded"));
    auto graph = read_root(value);
    if (!graph) return std::unexpected(std::move(graph.error().message));
    return std::move(*graph);
}

}  // namespace velto::graph
