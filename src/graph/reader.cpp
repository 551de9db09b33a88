// The graph reader. Value rules are applied to a parsed value; for stored text a watcher
// on the JSON reader first notes where each record and each known field was found, and
// refuses a known key given twice in one record, so a failure can be reported at its place.

#include <algorithm>
#include <array>
#include <bitset>
#include <iterator>
#include <limits>
#include <span>

#include "core/json_read.hpp"
#include "graph/document.hpp"

namespace velto::graph {
namespace {

using nlohmann::json;
using json_read::invalid_type;

constexpr std::array<std::string_view, 2> kRootFields = {"nodes", "edges"};
constexpr std::array<std::string_view, 5> kNodeFields = {"id", "type", "parameters", "isEnabled", "repeatCount"};
constexpr std::array<std::string_view, 6> kEdgeFields = {"id",     "source",       "sourceHandle",
                                                         "target", "targetHandle", "delayMs"};

enum class Kind : std::uint8_t { Root, Node, Edge };
enum class Spot : std::uint8_t { Record, Field, End };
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

template <std::size_t N>
const json* member(const json& record, const std::array<std::string_view, N>& fields, std::size_t index) {
    if (record.is_object()) {
        auto it = record.find(fields[index]);
        return it == record.end() ? nullptr : &*it;
    }
    return index < record.size() ? &record[index] : nullptr;
}

template <std::size_t N>
std::optional<std::string> shape_error(const json& record, const std::array<std::string_view, N>& fields,
                                       std::size_t required, std::string_view name) {
    if (record.is_object()) {
        for (std::size_t i = 0; i < required; ++i)
            if (!record.contains(fields[i])) return "missing field `" + std::string(fields[i]) + "`";
        return std::nullopt;
    }
    if (record.size() < required)
        return "invalid length " + std::to_string(record.size()) + ", expected struct " + std::string(name) + " with " +
               std::to_string(N) + " elements";
    if (record.size() > N) return "invalid length " + std::to_string(record.size()) + ", expected fewer elements in array";
    return std::nullopt;
}

// null, or a JSON integer (no fraction, no exponent) within the width.
template <class U>
std::expected<std::optional<U>, std::string> optional_unsigned(const json& v, std::string_view name) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_number_integer()) return std::unexpected(invalid_type(v, name));
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u <= std::numeric_limits<U>::max()) return static_cast<U>(u);
        return std::unexpected("invalid value: integer `" + std::to_string(u) + "`, expected " + std::string(name));
    }
    const auto i = v.get<std::int64_t>();
    if (i >= 0 && static_cast<std::uint64_t>(i) <= std::numeric_limits<U>::max()) return static_cast<U>(i);
    return std::unexpected("invalid value: integer `" + std::to_string(i) + "`, expected " + std::string(name));
}

template <std::size_t N>
std::optional<ReadError> text_field(const json& record, const std::array<std::string_view, N>& fields,
                                    std::size_t field, std::string& out, Site at) {
    const json* v = member(record, fields, field);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) return ReadError{invalid_type(*v, "a string"), {at.kind, at.index, Spot::Field, field}};
    out = v->get<std::string>();
    return std::nullopt;
}

std::expected<GraphNode, ReadError> read_node(const json& value, std::size_t index) {
    const Site at{Kind::Node, index};
    auto field_site = [&](std::size_t f) { return Site{Kind::Node, index, Spot::Field, f}; };
    if (!value.is_object() && !value.is_array()) return fail(invalid_type(value, "struct GraphNode"), at);
    GraphNode n;
    if (auto e = text_field(value, kNodeFields, 0, n.id, at)) return std::unexpected(std::move(*e));
    if (auto e = text_field(value, kNodeFields, 1, n.type, at)) return std::unexpected(std::move(*e));
    if (const json* v = member(value, kNodeFields, 2)) {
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
    if (auto e = shape_error(value, kNodeFields, 2, "GraphNode")) return fail(std::move(*e), {Kind::Node, index, Spot::End});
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
        if (!v->is_null() && !v->is_string()) return fail(invalid_type(*v, "a string"), field_site(4));
        if (v->is_string()) e.target_handle = v->get<std::string>();
    }
    if (const json* v = member(value, kEdgeFields, 5)) {
        auto delay = optional_unsigned<std::uint64_t>(*v, "u64");
        if (!delay) return fail(std::move(delay.error()), field_site(5));
        e.delay_ms = *delay;
    }
    if (auto r = shape_error(value, kEdgeFields, 4, "GraphEdge")) return fail(std::move(*r), {Kind::Edge, index, Spot::End});
    return e;
}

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
    if (auto e = shape_error(value, kRootFields, 2, "MacroGraph")) return fail(std::move(*e), {Kind::Root, 0, Spot::End});
    return g;
}

// The nesting of a parsed value, without recursion: a value may be as deep as its own
// parser allowed, which is more than the graph reader accepts.
std::size_t depth_of(const json& root) {
    std::size_t deepest = 0;
    std::vector<std::pair<const json*, std::size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        if (deepest > kMaxGraphDepth) return deepest;
        for (const json& child : *v) pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// ---- stored text ------------------------------------------------------------------------

// "line 3 column 7" for the character ending at byte `offset`.
std::string line_and_column(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_break = before.rfind('\n');
    const std::size_t column = last_break == std::string_view::npos ? offset : offset - last_break - 1;
    return "line " + std::to_string(line) + " column " + std::to_string(std::max<std::size_t>(column, 1));
}

// Where nesting first goes past the limit, brackets inside strings not counted.
std::optional<std::size_t> too_deep_at(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > kMaxGraphDepth) return i + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, const char* base, std::size_t* taken) : at_(at), base_(base), taken_(taken) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        *taken_ = static_cast<std::size_t>(at_ - base_);
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    const char* base_;
    std::size_t* taken_;
};

struct RecordPlaces {
    std::size_t start = 0;
    std::size_t end = 0;
    std::array<std::size_t, 6> fields{};  // 0: not seen
};

enum class Role : std::uint8_t { Other, Root, NodeList, EdgeList, Node, Edge };

class Watcher : public nlohmann::detail::json_sax_dom_parser<json> {
    using Base = nlohmann::detail::json_sax_dom_parser<json>;

public:
    Watcher(json& root, std::string_view text, const std::size_t& taken) : Base(root, false), text_(text), taken_(taken) {}

    bool null() { return value(taken_) && Base::null(); }
    bool boolean(bool v) { return value(taken_) && Base::boolean(v); }
    bool number_integer(number_integer_t v) { return value(number_end()) && Base::number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return value(number_end()) && Base::number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return value(number_end()) && Base::number_float(v, s); }
    bool string(string_t& v) { return value(taken_) && Base::string(v); }
    bool binary(binary_t& v) { return value(taken_) && Base::binary(v); }

    bool start_object(std::size_t n) { return open(true) && Base::start_object(n); }
    bool end_object() { return close() && Base::end_object(); }
    bool start_array(std::size_t n) { return open(false) && Base::start_array(n); }
    bool end_array() { return close() && Base::end_array(); }

    bool key(string_t& k) {
        Frame& top = frames_.back();
        top.field = -1;
        std::span<const std::string_view> fields;
        if (top.role == Role::Root) fields = kRootFields;
        else if (top.role == Role::Node) fields = kNodeFields;
        else if (top.role == Role::Edge) fields = kEdgeFields;
        auto it = std::find(fields.begin(), fields.end(), k);
        if (it != fields.end()) {
            const auto index = static_cast<std::size_t>(it - fields.begin());
            if (top.seen.test(index)) {
                error_ = "duplicate field `" + k + "` at " + line_and_column(text_, taken_);
                return false;
            }
            top.seen.set(index);
            top.field = static_cast<int>(index);
        }
        return Base::key(k);
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        std::string message = e.what();
        if (message.find("expected end of input") != std::string::npos) {
            error_ = "trailing characters at " + line_and_column(text_, position);
            return false;
        }
        if (message.starts_with("[json.exception.")) {
            const auto close = message.find("] ");
            if (close != std::string::npos) message.erase(0, close + 2);
        }
        error_ = std::move(message);
        return false;
    }

    const std::optional<std::string>& error() const { return error_; }

    std::size_t place_of(const Site& site) const {
        const RecordPlaces* r = &root_;
        if (site.kind == Kind::Node) {
            if (site.index >= nodes_.size()) return root_.end;
            r = &nodes_[site.index];
        } else if (site.kind == Kind::Edge) {
            if (site.index >= edges_.size()) return root_.end;
            r = &edges_[site.index];
        }
        switch (site.spot) {
            case Spot::Record: return r->start;
            case Spot::Field: return r->fields[site.field] != 0 ? r->fields[site.field] : r->start;
            case Spot::End: return r->end;
        }
        return r->start;
    }

private:
    struct Frame {
        bool is_object = false;
        Role role = Role::Other;
        std::size_t count = 0;
        int field = -1;
        std::bitset<8> seen;
        std::size_t index = 0;
    };

    std::size_t number_end() const {
        if (taken_ == 0 || taken_ > text_.size()) return taken_;
        const char last = text_[taken_ - 1];
        const bool part = (last >= '0' && last <= '9') || last == '.' || last == 'e' || last == 'E' || last == '+' ||
                          last == '-';
        return part ? taken_ : taken_ - 1;
    }

    std::pair<Role, std::size_t> place(std::size_t at) {
        if (frames_.empty()) {
            root_.start = at;
            return {Role::Root, 0};
        }
        Frame& top = frames_.back();
        const int field = top.is_object ? top.field : static_cast<int>(top.count);
        if (!top.is_object) ++top.count;
        auto note = [&](RecordPlaces& r, std::size_t limit) {
            if (field >= 0 && static_cast<std::size_t>(field) < limit) r.fields[static_cast<std::size_t>(field)] = at;
        };
        switch (top.role) {
            case Role::Root:
                note(root_, kRootFields.size());
                if (field == 0) return {Role::NodeList, 0};
                if (field == 1) return {Role::EdgeList, 0};
                return {Role::Other, 0};
            case Role::NodeList:
                nodes_.push_back(RecordPlaces{at, at, {}});
                return {Role::Node, nodes_.size() - 1};
            case Role::EdgeList:
                edges_.push_back(RecordPlaces{at, at, {}});
                return {Role::Edge, edges_.size() - 1};
            case Role::Node: note(nodes_[top.index], kNodeFields.size()); return {Role::Other, 0};
            case Role::Edge: note(edges_[top.index], kEdgeFields.size()); return {Role::Other, 0};
            case Role::Other: break;
        }
        return {Role::Other, 0};
    }

    bool value(std::size_t at) {
        place(at);
        return true;
    }

    bool open(bool is_object) {
        auto [role, index] = place(taken_);
        Frame f;
        f.is_object = is_object;
        f.role = role;
        f.index = index;
        frames_.push_back(f);
        return true;
    }

    bool close() {
        const Frame f = frames_.back();
        frames_.pop_back();
        if (f.role == Role::Root) root_.end = taken_;
        else if (f.role == Role::Node) nodes_[f.index].end = taken_;
        else if (f.role == Role::Edge) edges_[f.index].end = taken_;
        return true;
    }

    std::string_view text_;
    const std::size_t& taken_;
    std::vector<Frame> frames_;
    RecordPlaces root_;
    std::vector<RecordPlaces> nodes_;
    std::vector<RecordPlaces> edges_;
    std::optional<std::string> error_;
};

}  // namespace

std::expected<MacroGraph, std::string> deserialize_graph(std::string_view text) {
    if (auto deep = too_deep_at(text)) return std::unexpected("recursion limit exceeded at " + line_and_column(text, *deep));

    json root;
    std::size_t taken = 0;
    Watcher watcher(root, text, taken);
    const CountingIterator first(text.data(), text.data(), &taken);
    const CountingIterator last(text.data() + text.size(), text.data(), &taken);
    const bool parsed = json::sax_parse(first, last, &watcher);
    if (!parsed || watcher.error())
        return std::unexpected(watcher.error() ? *watcher.error() : std::string("the graph could not be read"));

    auto graph = read_root(root);
    if (!graph)
        return std::unexpected(graph.error().message + " at " + line_and_column(text, watcher.place_of(graph.error().site)));
    return std::move(*graph);
}

std::expected<MacroGraph, std::string> read_graph_value(const nlohmann::json& value) {
    if (depth_of(value) > kMaxGraphDepth) return std::unexpected(std::string("recursion limit exceeded"));
    auto graph = read_root(value);
    if (!graph) return std::unexpected(std::move(graph.error().message));
    return std::move(*graph);
}

}  // namespace velto::graph
