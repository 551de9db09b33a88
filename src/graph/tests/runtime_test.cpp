/*
 * Checks graph validation, the comparison of variable values and the variable scopes of the
 * runtime. The validation and runtime tests start from JSON text that one helper turns into a
 * graph, while the comparison test calls its function directly with plain text. Validation
 * messages are matched as whole strings, so a change of wording fails here.
 */
#include <gtest/gtest.h>

#include "graph/document.hpp"
#include "graph/runtime.hpp"

namespace velto::graph {
namespace {

// A text that does not parse marks the test as failed but lets it go on with an empty graph.
// EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
MacroGraph graph_of(const char* text) {
    auto g = deserialize_graph(text);
    EXPECT_TRUE(g.has_value()) << (g ? "" : g.error());
    return g ? *g : MacroGraph{};
}

TEST(GraphValidationTest, EveryRuleHasItsText) {
    // Several cases break two rules at once and so fix which one is reported. The second node 'a'
    // has both a repeated id and a repeat count of zero, and the duplicate id wins; the edge from
    // 'nowhere' to 'gone' reports its source. Ids made up only of blanks, including U+00A0 and
    // U+2003, count as empty, yet " start" is not trimmed into "start".
    const std::pair<const char*, const char*> cases[] = {
        {R"({"nodes":[],"edges":[]})", "missing start node"},
        {R"({"nodes":[{"id":"start","type":"start"},{"id":"a","type":"wait"}],"edges":[]})",
         "start node has no 'next' edge"},
        {R"({"nodes":[{"id":"  ","type":"wait"}],"edges":[]})", "a node has an empty id"},
        {R"({"nodes":[{"id":"\u00a0\u2003","type":"wait"}],"edges":[]})", "a node has an empty id"},
        {R"({"nodes":[{"id":"a","type":"wait"},{"id":"a","type":"wait","repeatCount":0}],"edges":[]})",
         "duplicate node id 'a'"},
        {R"({"nodes":[{"id":"a","type":"wait","repeatCount":0}],"edges":[]})", "node 'a' has a repeat count of zero"},
        {R"({"nodes":[{"id":" start","type":"start"}],"edges":[]})", "missing start node"},
        {R"({"nodes":[{"id":"start","type":"Start"}],"edges":[]})", "the node named 'start' has the wrong type"},
        {R"({"nodes":[{"id":"start","type":"start"}],"edges":[
            {"id":"e","source":"start","sourceHandle":"next","target":"start"},
            {"id":"e","source":"nowhere","sourceHandle":"next","target":"start"}]})",
         "duplicate edge id 'e'"},
        {R"({"nodes":[{"id":"start","type":"start"}],"edges":[
            {"id":"e","source":"nowhere","sourceHandle":"next","target":"gone"}]})",
         "edge 'e' references missing source node 'nowhere'"},
        {R"({"nodes":[{"id":"start","type":"start"}],"edges":[
            {"id":"e","source":"start","sourceHandle":"next","target":"gone"}]})",
         "edge 'e' references missing target node 'gone'"},
        {R"({"nodes":[{"id":"start","type":"start"}],"edges":[
            {"id":"e","source":"start","sourceHandle":" ","target":"start"}]})",
         "edge 'e' has an empty source handle"},
        {R"({"nodes":[{"id":"start","type":"start"},{"id":"i","type":"if"}],"edges":[
            {"id":"e1","source":"i","sourceHandle":"true","target":"start"},
            {"id":"e2","source":"i","sourceHandle":"true","target":"i"}]})",
         "node 'i' has multiple edges on output 'true'"},
        {R"({"nodes":[{"id":"start","type":"start"},{"id":"i","type":"if"}],"edges":[
            {"id":"e1","source":"i","sourceHandle":"true","target":"start"},
            {"id":"e2","source":"i","sourceHandle":"false","target":"i"}]})",
         "start node has no 'next' edge"},
    };
    for (const auto& [text, message] : cases) {
        auto valid = validate_graph(graph_of(text));
        // Stops at the first graph that passes, since reading error() from a result that holds a
        // value is undefined behaviour.
        ASSERT_FALSE(valid.has_value()) << message;
        EXPECT_EQ(valid.error().to_string(),
                  std::string("System Error: Failed to initialize input system: Invalid macro graph: ") + message);
    }
    // A start node leading back to itself is a valid graph (its run ends at the step limit);
    // an empty edge id is allowed.
    EXPECT_TRUE(validate_graph(graph_of(R"({"nodes":[{"id":"start","type":"start"}],"edges":[
        {"id":"","source":"start","sourceHandle":"next","target":"start"}]})")));
}

TEST(CompareValuesTest, NumbersOrderOnlyWhenBothSidesAreWholeNumbers) {
    struct Case {
        const char* current;
        const char* op;
        const char* expected;
        bool result;
    };
    // Ordering is numeric when both texts parse completely, otherwise by characters: "10" is not
    // less than "9", but it is less than "9x" because '1' sorts before '9'. Equality stays
    // textual, so "5" and "5.0" differ. "nan" is taken as a number and is not greater than "1",
    // though as text it would be. Operator names are case-sensitive, and an unknown or empty one
    // gives false.
    const Case cases[] = {
        {"10", "lessThan", "9", false},
        {"10", "lessThan", "9x", true},
        {"5", "equals", "5.0", false},
        {"5", "notEquals", "5.0", true},
        {"abc", "lessThan", "abd", true},
        {"ab", "lessThan", "abc", true},
        {"", "contains", "", true},
        {"hello", "contains", "ell", true},
        {"hello", "notContains", "ell", false},
        {"2", "greaterThan", "10", false},
        {"2", "greaterThan", "1e0", true},
        {" 2", "lessThan", "10", true},
        {"-inf", "lessThan", "-1e308", true},
        {"NaN", "lessThan", "1", false},
        {"nan", "greaterThan", "1", false},
        {"Infinity", "greaterThan", "1e308", true},
        {"+5", "lessThan", "6", true},
        {".5", "lessThan", "0.6", true},
        {"1e", "lessThan", "2", true},
        {"5", "Equals", "5", false},
        {"5", "lessthan", "6", false},
        {"x", "", "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare_values(c.current, c.op, c.expected), c.result)
            << '"' << c.current << "\" " << c.op << " \"" << c.expected << '"';
}

TEST(GraphRuntimeTest, ScopesAreKeptApartAndUnsetVariablesCompareAsEmpty) {
    // The graph needs no edges here because it is never validated or run.
    MacroGraph g = graph_of(R"({"nodes":[{"id":"start","type":"start"}],"edges":[]})");
    GraphRuntime runtime(g, {{"shared", "7"}});
    runtime.set_local_variable("v", "local");
    EXPECT_EQ(runtime.resolve_variable("local", "v"), "local");
    // "Global" with a capital lands in the local scope; the global one is reached by the exact
    // lowercase word.
    EXPECT_EQ(runtime.resolve_variable("Global", "v"), "local");
    EXPECT_FALSE(runtime.resolve_variable("global", "v"));
    EXPECT_EQ(runtime.resolve_variable("global", "shared"), "7");
    EXPECT_FALSE(runtime.resolve_variable("local", "shared"));

    // 7 is compared with 10e-1, which is 1.
    EXPECT_TRUE(runtime.evaluate_comparison(
        {{"scope", "global"}, {"variableId", "shared"}, {"operator", "greaterThan"}, {"value", "10e-1"}}));
    // An unset variable is the empty text; a value that is not text is the empty text too.
    EXPECT_TRUE(runtime.evaluate_comparison({{"variableId", "never"}, {"value", 5}}));
    // With no operator given, empty text matches empty text but not "5", just as "equals" would
    // decide.
    EXPECT_FALSE(runtime.evaluate_comparison({{"variableId", "never"}, {"value", "5"}}));
}

}  // namespace
}  // namespace velto::graph
