/*
 * Checks how a graph document is read, from JSON text through deserialize_graph and from an
 * already parsed value through read_graph_value. Good documents are compared field by field, with
 * the defaults for what they leave out. Bad ones stand in tables and must be refused with an exact
 * message: the text reader adds a line and column, the value reader does not. deep_parameters
 * supplies the nesting that tests the depth limit on both paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "graph/document.hpp"

namespace velto::graph {
namespace {

using nlohmann::json;

// Nests the given number of arrays under the start node's "x" parameter. The text before the first
// bracket is 57 characters long, so bracket n stands at column 57 + n; changing that text moves
// the column expected in the "too deep" case.
std::string deep_parameters(std::size_t levels) {
    std::string open(levels, '[');
    std::string close(levels, ']');
    return R"({"nodes":[{"id":"start","type":"start","parameters":{"x":)" + open + close + R"(}}],"edges":[]})";
}

// The two large numbers are the highest their fields can hold, 2^32 - 1 for the repeat count and
// 2^64 - 1 for the delay. A double cannot hold the second one exactly, so it must be read as an
// integer.
TEST(GraphReaderTest, ReadsEveryFieldAndSkipsUnknownKeys) {
    const std::string text = R"({
      "version": 3,
      "nodes": [
        {"id": "start", "type": "start", "label": "start", "position": {"x": 1.5, "y": -2}},
        {"id": "a", "type": "left-click", "parameters": {"x": 5, "nested": {"k": [1]}}, "isEnabled": false,
         "repeatCount": 4294967295}
      ],
      "edges": [
        {"id": "e1", "source": "start", "sourceHandle": "next", "target": "a", "targetHandle": null, "delayMs": 0},
        {"id": "e2", "source": "a", "sourceHandle": "next", "target": "start", "targetHandle": "check-end",
         "delayMs": 18446744073709551615, "animated": true}
      ]
    })";
    auto g = deserialize_graph(text);
    ASSERT_TRUE(g.has_value()) << g.error();
    ASSERT_EQ(g->nodes.size(), 2u);
    EXPECT_EQ(g->nodes[0].parameters, json::object());
    EXPECT_TRUE(g->nodes[0].is_enabled);
    EXPECT_FALSE(g->nodes[0].repeat_count);
    EXPECT_EQ(g->nodes[1].type, "left-click");
    EXPECT_EQ(g->nodes[1].parameters["nested"]["k"][0], 1);
    EXPECT_FALSE(g->nodes[1].is_enabled);
    EXPECT_EQ(g->nodes[1].repeat_count, 4294967295u);
    ASSERT_EQ(g->edges.size(), 2u);
    // A null target handle reads as none, although null is refused for parameters and isEnabled in
    // the table further down.
    EXPECT_FALSE(g->edges[0].target_handle);
    EXPECT_EQ(g->edges[0].delay_ms, 0u);
    EXPECT_EQ(g->edges[1].target_handle, "check-end");
    EXPECT_EQ(g->edges[1].delay_ms, 18446744073709551615u);

    // The same document already parsed reads the same.
    auto v = read_graph_value(json::parse(text));
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(v->nodes[1].repeat_count, 4294967295u);
    EXPECT_EQ(v->edges[1].target, "start");
}

TEST(GraphReaderTest, ArrayFormsTakeTheirDefaults) {
    // Fields go by position here: nodes then edges at the root, then id, type, parameters, enabled
    // flag and repeat count in a node. The start entry stops after its type and the edge after its
    // target, and what follows takes its default.
    auto g = deserialize_graph(R"([[["start","start"],["a","wait",{"duration":5},true,null]],[["e","start","next","a"]]])");
    ASSERT_TRUE(g.has_value()) << g.error();
    EXPECT_EQ(g->nodes[1].parameters["duration"], 5);
    EXPECT_FALSE(g->nodes[1].repeat_count);
    EXPECT_FALSE(g->edges[0].delay_ms);
}

struct TextCase {
    const char* name;
    std::string text;
    std::string error;
};

// A column is counted from 1 and marks the last character read when the fault was seen. In the
// negative repeat count 45 characters come before -1, so its end is column 47. A missing field
// shows only at the closing brace, hence 12 for "no edges". The "too deep" text stops at its 125th
// bracket, 57 + 125 = 182, not at the 127th.
TEST(GraphReaderTest, RefusesBadTextsWithThePlaceOfTheFault) {
    const TextCase cases[] = {
        {"root a string", R"("graph")", "invalid type: string \"graph\", expected struct MacroGraph at line 1 column 7"},
        {"root null", "null", "invalid type: null, expected struct MacroGraph at line 1 column 4"},
        {"no edges", R"({"nodes":[]})", "missing field `edges` at line 1 column 12"},
        {"no nodes either", R"({})", "missing field `nodes` at line 1 column 2"},
        {"root key twice", R"({"nodes":[],"nodes":[],"edges":[]})", "duplicate field `nodes` at line 1 column 19"},
        {"node key twice", R"({"nodes":[{"id":"a","id":"b","type":"t"}],"edges":[]})",
         "duplicate field `id` at line 1 column 24"},
        {"node without type", "{\"nodes\":[\n{\"id\":\"a\"}],\"edges\":[]}", "missing field `type` at line 2 column 10"},
        {"parameters null", R"({"nodes":[{"id":"a","type":"t","parameters":null}],"edges":[]})",
         "invalid type: null, expected a map at line 1 column 48"},
        {"isEnabled null", R"({"nodes":[{"id":"a","type":"t","isEnabled":null}],"edges":[]})",
         "invalid type: null, expected a boolean at line 1 column 47"},
        {"repeat count negative", R"({"nodes":[{"id":"a","type":"t","repeatCount":-1}],"edges":[]})",
         "invalid value: integer `-1`, expected u32 at line 1 column 47"},
        {"repeat count fraction", R"({"nodes":[{"id":"a","type":"t","repeatCount":1.5}],"edges":[]})",
         "invalid type: floating point `1.5`, expected u32 at line 1 column 48"},
        {"repeat count too large", R"({"nodes":[{"id":"a","type":"t","repeatCount":4294967296}],"edges":[]})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 55"},
        {"delay fraction", R"({"nodes":[],"edges":[{"id":"e","source":"a","sourceHandle":"n","target":"b","delayMs":1.5}]})",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 89"},
        {"edge without target", R"({"nodes":[],"edges":[{"id":"e","source":"a","sourceHandle":"n"}]})",
         "missing field `target` at line 1 column 63"},
        {"id a number", R"({"nodes":[{"id":7,"type":"t"}],"edges":[]})",
         "invalid type: integer `7`, expected a string at line 1 column 17"},
        {"node a string", R"({"nodes":["x"],"edges":[]})",
         "invalid type: string \"x\", expected struct GraphNode at line 1 column 13"},
        {"short node array", R"({"nodes":[["a"]],"edges":[]})",
         "invalid length 1, expected struct GraphNode with 5 elements at line 1 column 15"},
        {"long node array", R"({"nodes":[["a","t",{},true,null,1]],"edges":[]})",
         "invalid length 6, expected fewer elements in array at line 1 column 34"},
        {"second document", R"({"nodes":[],"edges":[]} {})", "trailing characters at line 1 column 25"},
        {"too deep", deep_parameters(127), "recursion limit exceeded at line 1 column 182"},
    };
    for (const TextCase& c : cases) {
        auto g = deserialize_graph(c.text);
        // A text that is wrongly accepted ends the test here, because error() must not be called
        // on a result that holds a value.
        ASSERT_FALSE(g.has_value()) << c.name;
        EXPECT_EQ(g.error(), c.error) << c.name;
    }
}

TEST(GraphReaderTest, ParsedValuesFollowTheSameRulesWithoutPlaces) {
    // json::parse takes the 127 nested arrays without complaint, so the limit is applied when the
    // parsed value is read.
    const std::pair<json, std::string> cases[] = {
        {json::parse(R"({"nodes":[]})"), "missing field `edges`"},
        {json(5), "invalid type: integer `5`, expected struct MacroGraph"},
        {json::parse(R"({"nodes":[{"id":"a","type":"t","parameters":null}],"edges":[]})"),
         "invalid type: null, expected a map"},
        {json::parse(R"({"nodes":[],"edges":[{"id":"e","source":"a","sourceHandle":"n","target":"b","targetHandle":3}]})"),
         "invalid type: integer `3`, expected a string"},
        {json::parse(deep_parameters(127)), "recursion limit exceeded"},
    };
    for (const auto& [value, error] : cases) {
        auto g = read_graph_value(value);
        ASSERT_FALSE(g.has_value()) << error;
        EXPECT_EQ(g.error(), error);
    }
    // Just within the limit: the root, the nodes list, a node, its parameters, then 124 arrays.
    EXPECT_TRUE(read_graph_value(json::parse(deep_parameters(124)))) << "128 levels read";
    // That makes 4 + 124 = 128 levels; one more array is refused, as column 182 in the table above
    // shows.
    EXPECT_TRUE(deserialize_graph(deep_parameters(124))) << "128 levels read";
}

}  // namespace
}  // namespace velto::graph
