#include "macros/graph_count.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "core/json_text.hpp"

namespace velto::macros::repository {

namespace {

// The parser keeps only the last of two members with the same name. A graph document that
// repeats "nodes", or a node that repeats "id", is not a well-formed document, so those
// repeats are detected while parsing; repeats elsewhere play no part.
std::optional<nlohmann::json> parse_without_repeated_keys(const std::string& text) {
    enum class Role { Document, NodeList, Node, Other };
    struct Frame {
        Role role;
        bool object;
        std::set<std::string> keys;
        std::string last_key;
    };
    // A text nested past the limit of texts from outside is no graph this program wrote:
    // it counts as unreadable, like any text without a graph's shape.
    if (core::json_depth_error(text)) return std::nullopt;
    std::vector<Frame> stack;
    bool repeated = false;
    auto open = [&](bool object) {
        Role role = Role::Other;
        if (stack.empty()) {
            role = Role::Document;
        } else {
            const Frame& parent = stack.back();
            if (parent.role == Role::Document && (!parent.object || parent.last_key == "nodes")) role = Role::NodeList;
            else if (parent.role == Role::NodeList) role = Role::Node;
        }
        stack.push_back(Frame{role, object, {}, {}});
    };
    nlohmann::json::parser_callback_t cb = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
            case E::object_start: open(true); break;
            case E::array_start: open(false); break;
            case E::object_end:
            case E::array_end:
                if (!stack.empty()) stack.pop_back();
                break;
            case E::key: {
                if (stack.empty()) break;
                Frame& f = stack.back();
                f.last_key = parsed.get<std::string>();
                bool watched =
                    (f.role == Role::Document && f.last_key == "nodes") || (f.role == Role::Node && f.last_key == "id");
                if (!f.keys.insert(f.last_key).second && watched) repeated = true;
                break;
            }
            default: break;
        }
        return true;
    };
    nlohmann::json doc = nlohmann::json::parse(text, cb, /*allow_exceptions=*/false);
    if (doc.is_discarded() || repeated) return std::nullopt;
    return doc;
}

const nlohmann::json* node_list(const nlohmann::json& doc) {
    if (doc.is_object()) {
        auto it = doc.find("nodes");
        if (it == doc.end() || !it->is_array()) return nullptr;
        return &*it;
    }
    if (doc.is_array() && doc.size() == 1 && doc[0].is_array()) return &doc[0];
    return nullptr;
}

const nlohmann::json* node_id(const nlohmann::json& node) {
    if (node.is_object()) {
        auto it = node.find("id");
        if (it == node.end() || !it->is_string()) return nullptr;
        return &*it;
    }
    if (node.is_array() && node.size() == 1 && node[0].is_string()) return &node[0];
    return nullptr;
}

}  // namespace

std::optional<GraphShape> read_graph_shape(const std::string& text) {
    auto doc = parse_without_repeated_keys(text);
    if (!doc) return std::nullopt;
    const nlohmann::json* nodes = node_list(*doc);
    if (nodes == nullptr) return std::nullopt;
    GraphShape shape;
    shape.nodes.reserve(nodes->size());
    for (const auto& node : *nodes) {
        const nlohmann::json* id = node_id(node);
        if (id == nullptr) return std::nullopt;
        shape.nodes.push_back(GraphNodeCount{id->get<std::string>()});
    }
    return shape;
}

std::int64_t count_graph_nodes(const std::optional<std::string>& graph_json) {
    if (!graph_json) return 0;
    auto shape = read_graph_shape(*graph_json);
    if (!shape) return 0;
    std::int64_t count = 0;
    for (const auto& node : shape->nodes)
        if (node.id != "start") ++count;
    return count;
}

}  // namespace velto::macros::repository
