/*
 * Checks how the chain of macro ids that guards nested calls is kept in action parameters and
 * extended. The chain is read from and written to one JSON key, copied into the actions that call
 * another macro, and extended by one id per call. Extending is where a call can be refused, for
 * recursion or for depth.
 */
#include <gtest/gtest.h>

#include "engine/call_stack.hpp"
#include "fakes.hpp"

namespace velto::engine {
namespace {

using nlohmann::json;

TEST(CallStack, ReadsOnlyTheStringsOfAnArray) {
    // Anything but an array reads as an empty stack, not as an error. In the mixed array "A" and
    // "C" are kept in order, and the nested ["B"] is dropped whole.
    const std::pair<const char*, CallStack> cases[] = {
        {R"({})", {}},
        {R"({"__veltoMacroCallStack": "A"})", {}},
        {R"({"__veltoMacroCallStack": {"0": "A"}})", {}},
        {R"({"__veltoMacroCallStack": 3})", {}},
        {R"({"__veltoMacroCallStack": ["A", 1, null, {"x": 1}, ["B"], "C"]})", {"A", "C"}},
    };
    for (const auto& [params, stack] : cases) EXPECT_EQ(read_macro_call_stack(json::parse(params)), stack) << params;
}

TEST(CallStack, WritingReplacesAndInjectingTouchesOnlyMacroReferences) {
    json p = {{"__veltoMacroCallStack", "junk"}, {"macroId", "B"}};
    write_macro_call_stack(p, {"A", "B"});
    EXPECT_EQ(p.at("__veltoMacroCallStack"), json::array({"A", "B"}));
    // An empty stack is written as an empty array; the key is not removed.
    write_macro_call_stack(p, {});
    EXPECT_EQ(p.at("__veltoMacroCallStack"), json::array());

    // The first three spellings count as macro references. A change of case or a space instead of
    // the separator does not.
    std::vector<MacroAction> list = {test::make_action("1", "execute_macro"), test::make_action("2", "run_macro"),
                                     test::make_action("3", "run-macro"),     test::make_action("4", "Run_Macro"),
                                     test::make_action("5", "run macro"),     test::make_action("6", "left_click")};
    inject_macro_call_stack(list, {"M"});
    for (std::size_t i = 0; i < list.size(); ++i) {
        const bool reference = i < 3;
        EXPECT_EQ(list[i].parameters.contains("__veltoMacroCallStack"), reference) << list[i].action_type;
        if (reference) {
            EXPECT_EQ(read_macro_call_stack(list[i].parameters), CallStack{"M"});
        }
    }
}

TEST(CallStack, ExtendRefusesRecursionFirstThenDepth) {
    auto entered = extend_macro_call_stack({"A"}, "B");
    ASSERT_TRUE(entered);
    EXPECT_EQ(*entered, (CallStack{"A", "B"}));

    auto recursion = extend_macro_call_stack({"A", "B"}, "A");
    ASSERT_FALSE(recursion);
    EXPECT_EQ(recursion.error().to_string(),
              "System Error: Failed to initialize input system: Recursive macro call blocked: A -> B -> A");
    EXPECT_EQ(recursion.error().category(), core::ErrorCategory::InvalidParameters);

    auto self = extend_macro_call_stack({"X"}, "X");
    ASSERT_FALSE(self);
    EXPECT_EQ(self.error().to_string(),
              "System Error: Failed to initialize input system: Recursive macro call blocked: X -> X");

    // Sixteen entries, m0 to m15, fill the stack to its limit, so one more id is refused.
    CallStack full;
    for (int i = 0; i < 16; ++i) full.push_back("m" + std::to_string(i));
    auto deep = extend_macro_call_stack(full, "new");
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().to_string(),
              "System Error: Failed to initialize input system: Macro call depth exceeded the limit of 16");
    EXPECT_EQ(deep.error().category(), core::ErrorCategory::InvalidParameters);

    // "m3" breaks both rules, since it is in the stack and the stack is full. The recursion error
    // must win because it names the loop.
    auto deep_and_recursive = extend_macro_call_stack(full, "m3");
    ASSERT_FALSE(deep_and_recursive);
    EXPECT_NE(deep_and_recursive.error().to_string().find("Recursive macro call blocked"), std::string::npos);

    // Fifteen entries plus the new one make exactly 16, which is still allowed.
    full.pop_back();
    EXPECT_TRUE(extend_macro_call_stack(full, "new")) << "the sixteenth entry still fits";
    EXPECT_TRUE(extend_macro_call_stack({"a"}, "A")) << "ids are compared byte for byte";
}

}  // namespace
}  // namespace velto::engine
