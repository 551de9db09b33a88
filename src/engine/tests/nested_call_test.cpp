/*
 * Checks what happens when an action calls another stored macro: how its events, result, errors
 * and stops reach the calling run, and which calls are refused. Macros are stored in a World,
 * whose context supplies the loader, and are started through run_actions or run_stored, or by
 * calling execute_referenced_macro_action directly. The chain of macro ids travels in the action
 * parameters and grows by one with each call; the recursion and depth checks rest on it. The
 * World's recorded calls, loads and event lines show how far a run got.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "fakes.hpp"

namespace velto::engine {
namespace {

using test::call;
using test::click;
using test::make_action;
using test::wait_ms;
using test::World;
using Lines = std::vector<std::string>;

// Opens the displayed text of many errors here, whatever their category. The tests expect it once,
// however many calls the error passed up through.
constexpr std::string_view kPrefix = "System Error: Failed to initialize input system: ";

// Runs a stored macro as a run by id does: its rows, with its own id as the stack.
RunResult run_stored(World& w, const std::string& id, RunContext& ctx) {
    auto actions = actions_from_rows(w.macros.at(id).actions);
    // Puts the macro's own id at the start of the chain. Without it, A calling B calling A would
    // not be recognised at the first return to A.
    inject_macro_call_stack(actions, {id});
    return run_actions(std::move(actions), ctx);
}

// The disabled action is dropped before numbering, so b2 has index 1 and not 2, and sends no
// events. Repeats share one pair of events: b2 runs twice but starts and ends once. The next
// action's start is sent before the previous one's end.
TEST(NestedCall, TheCalledMacroRunsAsOneExecutionOfTheCallingAction) {
    World w;
    auto skipped = click("b-off");
    skipped.is_enabled = false;
    w.store("B", "Beta", {click("b1"), skipped, click("b2", 2)});
    w.store("A", "Alpha", {click("a1"), call("a2", "B"), click("a3")});
    auto ctx = w.context();
    auto r = run_stored(w, "A", ctx);
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->success) << *r->error_message;
    EXPECT_EQ(w.arms.calls, (Lines{"a1", "b1", "b2", "b2", "a3"}));
    EXPECT_EQ(r->executed_actions, 3u) << "the nested run's own executions are not handed up";
    EXPECT_EQ(r->steps.size(), 3u);
    // The called run sends its own events, inside the calling action's.
    EXPECT_EQ(w.log.lines(), (Lines{"start a1 0", "start a2 1", "end a1 0", "start b1 0", "start b2 1", "end b1 0",
                                    "end b2 1", "start a3 2", "end a2 1", "end a3 2"}));
    // A is missing because run_stored takes its rows from the World's map, not through the loader.
    EXPECT_EQ(w.loads, (Lines{"B"}));

    auto direct = execute_referenced_macro_action(call("x", "B"), ctx);
    ASSERT_TRUE(direct.result);
    EXPECT_FALSE(direct.stopped);
    // The message uses the stored name, Beta, although the call gave the id B.
    EXPECT_EQ(direct.result->message, "Referenced macro 'Beta' completed");
    EXPECT_EQ(direct.result->action, core::ActionType::SystemActions);
}

TEST(NestedCall, TheTargetIdMustBeUsableText) {
    World w;
    w.store("T", "Target", {click("t")});
    auto ctx = w.context();
    // The flag says whether the call should work. Surrounding blanks are trimmed, and macro_id is
    // accepted when macroId is absent. A macroId that is present but is a number or null fails the
    // call, even with a usable macro_id beside it.
    const std::pair<nlohmann::json, bool> cases[] = {
        {{{"macroId", "T"}}, true},
        {{{"macroId", "  T\t"}}, true},
        {{{"macro_id", "T"}}, true},
        {{{"macroId", "   "}}, false},
        {{{"macroId", ""}}, false},
        {nlohmann::json::object(), false},
        {{{"macroId", 5}, {"macro_id", "T"}}, false},
        {{{"macroId", nullptr}, {"macro_id", "T"}}, false},
        {{{"macro_id", 5}}, false},
    };
    for (const auto& [params, works] : cases) {
        auto r = execute_referenced_macro_action(make_action("c", "execute_macro", params), ctx);
        EXPECT_EQ(r.result.has_value(), works) << params.dump();
        if (!works) {
            EXPECT_EQ(r.result.error().to_string(), std::string(kPrefix) + "No target macro was selected");
            EXPECT_EQ(r.result.error().category(), core::ErrorCategory::InvalidParameters);
        }
    }
}

TEST(NestedCall, WithoutAnApplicationContextOrATargetItFails) {
    World w;
    w.store("T", "Target", {click("t")});
    auto no_loader = w.context(true, true, /*with_loader=*/false);
    auto r = run_actions({call("c", "T")}, no_loader);
    // The run itself returns a value; the failed action is reported inside that outcome. That is
    // why the tests assert the result first and then look at success or error_message.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error_message, std::string(kPrefix) + "Running another macro requires an application context");

    auto ctx = w.context();
    auto missing = execute_referenced_macro_action(call("c", "nope"), ctx);
    ASSERT_FALSE(missing.result);
    EXPECT_EQ(missing.result.error().to_string(),
              std::string(kPrefix) + "Unable to load referenced macro 'nope': Macro not found");
    // The category comes from the missing macro, although the text opens with the input system
    // prefix.
    EXPECT_EQ(missing.result.error().category(), core::ErrorCategory::ElementNotFound);
}

TEST(NestedCall, ACallBackIntoTheChainIsRefused) {
    World w;
    w.store("A", "Alpha", {call("a-calls-b", "B")});
    w.store("B", "Beta", {call("b-calls-a", "A")});
    w.store("X", "Self", {call("x-calls-x", "X")});
    auto ctx = w.context();

    auto r = run_stored(w, "A", ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    // B is the one macro fetched, so the refusal happens while looking at the chain and before any
    // load.
    EXPECT_EQ(w.loads, (Lines{"B"})) << "A is refused before it is loaded again";
    EXPECT_EQ(r->error_message, std::string(kPrefix) + "Recursive macro call blocked: A -> B -> A");
    EXPECT_EQ(r->error_category, "invalid_parameters");
    // The outcome names the action in the list that was started, not b-calls-a, where the refusal
    // arose one level down.
    EXPECT_EQ(r->failed_action_id, "a-calls-b");

    auto self = run_stored(w, "X", ctx);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->error_message, std::string(kPrefix) + "Recursive macro call blocked: X -> X");

    // An editor run names no macro: the unnamed list is not on the stack.
    w.loads.clear();
    // With no id at the start, the first call to X is allowed and loads it; the call inside X then
    // finds X on the chain.
    auto unnamed = run_actions({call("c", "X")}, ctx);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(w.loads, (Lines{"X"}));
    EXPECT_EQ(unnamed->error_message, std::string(kPrefix) + "Recursive macro call blocked: X -> X");

    // A graph run hands over the macro holding the action, which then starts the stack.
    auto graph_self = execute_referenced_macro_action(call("node", "G"), ctx, "G");
    // No macro G is stored, so a refusal for recursion and not for a missing macro also shows that
    // the check comes before the load.
    ASSERT_FALSE(graph_self.result);
    EXPECT_EQ(graph_self.result.error().to_string(), std::string(kPrefix) + "Recursive macro call blocked: G -> G");
}

TEST(NestedCall, SixteenMacrosDeepIsTheLimit) {
    World w;
    for (int i = 1; i <= 17; ++i) {
        const std::string id = "M" + std::to_string(i);
        // Each macro clicks before it calls the next, so the recorded clicks count the macros that
        // started. M17 exists, which rules out a missing macro as the reason the chain ends.
        if (i < 17) w.store(id, id, {click("in-" + id), call("call-" + id, "M" + std::to_string(i + 1))});
        else w.store(id, id, {click("in-" + id)});
    }
    auto ctx = w.context();
    auto r = run_stored(w, "M1", ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    // M1 is started from its rows without the loader, so 16 running macros mean 15 loads. The call
    // from M16 to M17 would be the 17th level and is refused.
    EXPECT_EQ(w.loads.size(), 15u) << "M2 to M16 run below M1";
    EXPECT_EQ(w.arms.calls.size(), 16u);
    EXPECT_EQ(w.arms.calls.back(), "in-M16");
    // Passed up through fifteen calls, the refusal reads once.
    EXPECT_EQ(r->error_message, std::string(kPrefix) + "Macro call depth exceeded the limit of 16");
    EXPECT_EQ(r->error_category, "invalid_parameters");
}

TEST(NestedCall, AFailureInsideTheCalledMacroFailsTheCaller) {
    World w;
    w.arms.script["b2"] = [](const MacroAction&, RunContext&) { return test::fails_with("Unsupported action type: Zap"); };
    w.store("B", "Beta", {click("b1"), click("b2"), click("b3")});
    auto ctx = w.context();
    auto r = run_actions({call("a1", "B"), click("a2")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    // Id and index refer to the caller's list: a1 at 0, although the failing b2 has index 1 in its
    // own.
    EXPECT_EQ(r->failed_action_id, "a1");
    EXPECT_EQ(r->failed_action_index, 0u);
    // The caller's error is the called run's own, its text once.
    EXPECT_EQ(r->error_message, std::string(kPrefix) + "Unsupported action type: Zap");
    EXPECT_EQ(w.arms.calls, (Lines{"b1", "b2"}));
    // A failed action still gets its end line, with the failed line after it, first for b2 and
    // then for the call around it. Neither b3 nor a2 starts.
    EXPECT_EQ(w.log.lines(), (Lines{"start a1 0", "start b1 0", "start b2 1", "end b1 0", "end b2 1", "failed b2",
                                    "end a1 0", "failed a1"}));
}

TEST(NestedCall, AFailureThreeCallsDownKeepsItsTextAndCategory) {
    World w;
    // A permission error is used because its category differs from that of an ordinary input
    // error, so replacing it on the way up would show.
    const core::AppError denied = core::AppError::permission("set_volume", "the sound server refused");
    w.arms.script["c1"] = [&](const MacroAction&, RunContext&) -> ActionResult { return std::unexpected(denied); };
    w.store("C", "Gamma", {click("c1")});
    w.store("B", "Beta", {call("b1", "C")});
    w.store("A", "Alpha", {call("a1", "B")});
    auto ctx = w.context();
    auto r = run_stored(w, "A", ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    // Equal to the original text, so no level has put kPrefix or words of its own around it.
    EXPECT_EQ(r->error_message, denied.to_string());
    EXPECT_EQ(r->error_category, std::string(core::category_name(denied.category())));
    EXPECT_EQ(r->failed_action_id, "a1");
    auto direct = execute_referenced_macro_action(call("x", "B"), ctx);
    ASSERT_FALSE(direct.result);
    EXPECT_EQ(direct.result.error().to_string(), denied.to_string());
    EXPECT_EQ(direct.result.error().category(), denied.category());
}

TEST(NestedCall, AnExceptionInsideTheCalledMacroFailsBothRuns) {
    World w;
    // The exception is turned into an error where the action runs, which is why the message speaks
    // of a mouse action and not of the macro call.
    w.arms.script["b1"] = [](const MacroAction&, RunContext&) -> ActionResult { throw std::runtime_error("bad"); };
    w.store("B", "Beta", {click("b1")});
    auto ctx = w.context();
    auto r = run_actions({call("a1", "B")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_TRUE(r->error_message->ends_with("Failed to execute mouse action: bad")) << *r->error_message;

    // A loader that throws fails the calling action instead of escaping the run.
    auto throwing = w.context();
    // Replaces the loader in this context alone; ctx above keeps the one the World supplied.
    throwing.load_macro = [](const std::string&) -> std::expected<macros::models::MacroWithActions, core::CommandError> {
        throw std::runtime_error("pool gone");
    };
    auto r2 = run_actions({click("a0"), call("a1", "B")}, throwing);
    ASSERT_TRUE(r2);
    EXPECT_FALSE(r2->success);
    EXPECT_EQ(r2->failed_action_id, "a1");
    // The click a0 went through first, so the failing call is at index 1.
    EXPECT_EQ(r2->failed_action_index, 1u);
    EXPECT_TRUE(r2->error_message->starts_with(std::string(kPrefix) + "Macro execution panicked: pool gone"))
        << *r2->error_message;
}

TEST(NestedCall, AStopInsideTheCalledMacroStopsTheCaller) {
    World w;
    w.store("B", "Beta", {click("b1"), wait_ms("bw", 10'000), click("b2")});
    // The hook sees the length of each sleep. Waiting for 10,000 ms picks out the wait inside B,
    // so other pauses do not stop the run early.
    w.pacing.on_sleep = [&](std::uint64_t ms) {
        if (ms == 10'000) w.stop();
    };
    auto ctx = w.context();
    auto r = run_actions({click("a0"), call("a1", "B"), click("a2")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->was_stopped());
    EXPECT_EQ(r->error_message, "Execution stopped by user");
    EXPECT_EQ(r->error_category, "cancelled");
    // A stop is not a failure: the outcome has a message and the category cancelled, but blames no
    // action.
    EXPECT_FALSE(r->failed_action_id);
    EXPECT_EQ(w.arms.calls, (Lines{"a0", "b1"}));
    EXPECT_EQ(r->steps.size(), 1u) << "a0 passed; the stopped call writes no step";
    // The interrupted call still gets its end line, so its start is not left open, but no failed
    // line. Neither b2 nor a2 starts.
    EXPECT_EQ(w.log.lines(), (Lines{"start a0 0", "start a1 1", "end a0 0", "start b1 0", "end b1 0", "end a1 1"}));
}

TEST(NestedCall, GraphMacrosGoToTheGraphRunner) {
    World w;
    w.store("G", "Graph", {});
    // The graph text is what makes this a graph macro; it was stored with no action rows.
    w.macros["G"].macro_info.graph_json = R"({"nodes": [], "edges": []})";
    w.store("B", "Beta", {call("b-calls-g", "G")});
    auto ctx = w.context();

    // The context has no graph runner yet, so the call fails with a message naming the macro
    // instead of running an empty list as a success.
    auto none = run_stored(w, "B", ctx);
    ASSERT_TRUE(none);
    EXPECT_TRUE(
        none->error_message->ends_with("Referenced macro 'Graph' is a graph macro, and graph runs are not available yet"))
        << *none->error_message;

    std::vector<GraphCall> calls;
    RunOutcome answer = RunOutcome::completed(1, {});
    // Captures answer by reference, so assigning to it later changes what the next call returns
    // without setting the runner again.
    ctx.run_graph = [&](const GraphCall& c, RunContext&) -> RunResult {
        calls.push_back(c);
        return answer;
    };
    auto ok = run_stored(w, "B", ctx);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->success);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].macro_id, "G");
    EXPECT_EQ(calls[0].macro_name, "Graph");
    // The chain handed over already includes G itself, so calls made from inside the graph can be
    // checked against it.
    EXPECT_EQ(calls[0].stack, (CallStack{"B", "G"}));

    answer = RunOutcome{};  // failed, without a message
    auto failed = execute_referenced_macro_action(call("c", "G"), ctx);
    ASSERT_FALSE(failed.result);
    // A failed outcome without a message gets a general text with the macro's name, so the caller
    // never reports an empty error.
    EXPECT_EQ(failed.result.error().to_string(), std::string(kPrefix) + "Referenced macro 'Graph' failed");

    // Here the runner returns an error instead of a failed outcome, and its text is passed on with
    // the prefix once.
    ctx.run_graph = [](const GraphCall& c, RunContext&) -> RunResult {
        return std::unexpected(invalid_referenced_graph_error(c.macro_name, "expected value"));
    };
    auto unreadable = execute_referenced_macro_action(call("c", "G"), ctx);
    ASSERT_FALSE(unreadable.result);
    EXPECT_EQ(unreadable.result.error().to_string(),
              std::string(kPrefix) + "Invalid graph in referenced macro 'Graph': expected value");
}

TEST(NestedCall, TheExtendedStackTravelsIntoTheCalledMacrosReferences) {
    World w;
    w.store("C", "Gamma", {});
    // C is a graph macro so that its runner can act as a probe: the GraphCall shows the chain as
    // it stands two calls down.
    w.macros["C"].macro_info.graph_json = "{}";
    w.store("B", "Beta", {call("b-calls-c", "C")});
    std::vector<CallStack> stacks;
    auto ctx = w.context();
    ctx.run_graph = [&](const GraphCall& c, RunContext&) -> RunResult {
        stacks.push_back(c.stack);
        return RunOutcome::completed(0, {});
    };
    // An action whose stack was written by an earlier level.
    auto action = call("a", "B");
    // Z and A need not be stored, since the chain holds ids and is not loaded. B is added when the
    // call is made and C by B's own call, giving Z, A, B, C; starting afresh in B would lose the
    // first two and with them the recursion check.
    write_macro_call_stack(action.parameters, {"Z", "A"});
    auto r = execute_referenced_macro_action(action, ctx);
    ASSERT_TRUE(r.result) << r.result.error().to_string();
    EXPECT_EQ(stacks, (std::vector<CallStack>{{"Z", "A", "B", "C"}}));
}

}  // namespace
}  // namespace velto::engine
