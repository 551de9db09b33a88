/*
 * Runs small graphs written as JSON through execute_macro_graph and compares steps, clicks, pauses
 * and events with exact expectations. GraphRunTest holds a catalogue that records clicks, a clock
 * that records pauses and an event sink; its run method parses a text, keeps the graph and
 * executes it. An invalid graph, or a circuit in the main walk, gives an error and no outcome,
 * while a failing node, a failure stop or a cancelled run gives an outcome with success false.
 * GraphStopTest sets the cancel flag from a second thread while a delay passes in real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/catalogue.hpp"
#include "graph/document.hpp"
#include "graph/run.hpp"
#include "recorded_pauses.hpp"

namespace velto::graph {
namespace {

using engine::ActionResult;
using engine::MacroAction;
using engine::RunContext;
using nlohmann::json;

// ordered_json keeps keys in the order they were added, so a test can compare the dumped payload
// as one string.
struct Emitted {
    std::string event;
    nlohmann::ordered_json payload;
};

// A run over a catalogue whose clicks are recorded: a click whose parameters hold
// "fail": true answers an error.
class GraphRunTest : public ::testing::Test {
protected:
    GraphRunTest() {
        // The id is stored before "fail" is looked at, so a click that fails is in clicks too.
        catalogue.attach(engine::Arm::Mouse, [this](const MacroAction& a, RunContext&) -> ActionResult {
            clicks.push_back(a.id);
            if (a.parameters.value("fail", false))
                return std::unexpected(
                    core::AppError(core::InputError{core::input_error::Mouse{1, 2, "the button is stuck"}}));
            return core::CommandResponse::make_success(core::ActionType::MouseClick, "clicked");
        });
        // With this clock in place a test reads the waits of a run as numbers from clock.pauses.
        context.pacing = &clock;
        // The event name arrives as a view, so it is copied into a string that lasts until the
        // test looks at it.
        context.events = [this](std::string_view event, const nlohmann::ordered_json& payload) {
            events.push_back({std::string(event), payload});
        };
    }

    // EXPECT_TRUE marks an unreadable text as a failure but does not leave the function, so the
    // return after it is needed before the graph is moved out. Clicks, pauses and events pile up
    // over several calls; a test that runs more than once has to clear them or allow for that.
    engine::RunResult run(const std::string& text, std::optional<std::string> macro_id = std::nullopt) {
        auto g = deserialize_graph(text);
        EXPECT_TRUE(g.has_value()) << (g ? "" : g.error());
        if (!g) return std::unexpected(core::AppError::input_init("unreadable test graph"));
        graph = std::move(*g);
        return execute_macro_graph(GraphRunEnv{context, nullptr, std::move(macro_id)}, graph);
    }

    // Pairs the node of a step with its edge, or with "-" when the step has none, as at the last
    // node of a run. In the main walk the edge is the one the run left by; in a check chain it is
    // the one it came in by.
    std::vector<std::pair<std::string, std::string>> step_ids(const engine::RunOutcome& o) const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& s : o.steps) out.emplace_back(s.node_id, s.edge_id.value_or("-"));
        return out;
    }

    // Members are initialised in the order they are declared, so catalogue has to stay above
    // context, which is built from it.
    engine::Catalogue catalogue;
    test::RecordedPauses clock;
    RunContext context{catalogue};
    std::vector<std::string> clicks;
    std::vector<Emitted> events;
    MacroGraph graph;
};

using Steps = std::vector<std::pair<std::string, std::string>>;

// Sets x to 2, goes three times round a loop with a 5 ms wait, then compares x with the given
// value: "2" leads to t and "3" to f. The two clicks spell their type with an underscore and with
// a hyphen, and both have to reach the mouse handler.
std::string branching_graph(const std::string& expected) {
    return R"({"nodes":[
      {"id":"start","type":"start"},
      {"id":"v","type":"variable","parameters":{"scope":"local","name":"x","value":"2"}},
      {"id":"L","type":"loop","parameters":{"mode":"count","iterations":3}},
      {"id":"w","type":"wait","parameters":{"duration":5,"unit":"ms"}},
      {"id":"i","type":"if"},
      {"id":"c","type":"compare_variable","parameters":{"variableId":"x","operator":"equals","value":")" +
           expected + R"("}},
      {"id":"t","type":"left_click"},
      {"id":"f","type":"left-click"}],
     "edges":[
      {"id":"e1","source":"start","sourceHandle":"next","target":"v"},
      {"id":"e2","source":"v","sourceHandle":"next","target":"L"},
      {"id":"e3","source":"L","sourceHandle":"body","target":"w"},
      {"id":"e4","source":"w","sourceHandle":"next","target":"L","targetHandle":"loop-end"},
      {"id":"e5","source":"L","sourceHandle":"done","target":"i"},
      {"id":"e6","source":"i","sourceHandle":"check","target":"c"},
      {"id":"e7","source":"c","sourceHandle":"next","target":"i","targetHandle":"check-end"},
      {"id":"e8","source":"i","sourceHandle":"true","target":"t"},
      {"id":"e9","source":"i","sourceHandle":"false","target":"f"}]})";
}

TEST_F(GraphRunTest, WalksVariableLoopAndIfInOrder) {
    // The loop node has four steps, three that leave by its body and one by "done". Then e6 and e7
    // are the edges into c and back into i; the branch that i takes is a further step, in the
    // tail.
    const Steps common = {{"start", "e1"}, {"v", "e2"}, {"L", "e3"}, {"w", "e4"}, {"L", "e3"}, {"w", "e4"},
                          {"L", "e3"},     {"w", "e4"}, {"L", "e5"}, {"c", "e6"}, {"i", "e7"}};
    struct Case {
        const char* expected;
        Steps tail;
        std::string clicked;
        std::uint64_t executed;  // the waits, the check when it held, the click
    };
    // Three waits, the check and the click make 5. With "3" the check does not hold and is not
    // counted, which leaves 4.
    const Case cases[] = {{"2", {{"i", "e8"}, {"t", "-"}}, "t", 5}, {"3", {{"i", "e9"}, {"f", "-"}}, "f", 4}};
    for (const Case& c : cases) {
        // Both cases use one fixture, so what the first run recorded has to go before the second.
        clicks.clear();
        clock.pauses.clear();
        auto r = run(branching_graph(c.expected));
        ASSERT_TRUE(r.has_value()) << r.error().to_string();
        EXPECT_TRUE(r->success);
        Steps expected = common;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(step_ids(*r), expected) << c.expected;
        EXPECT_EQ(r->executed_actions, c.executed);
        EXPECT_EQ(clicks, std::vector<std::string>{c.clicked});
        EXPECT_EQ(clock.pauses, (std::vector<std::uint64_t>{5, 5, 5}));
        // This covers the comparison that does not hold as well: as the last check of its chain it
        // only selects the false branch, and its step still passes.
        for (const auto& s : r->steps) EXPECT_EQ(s.status, "passed");
    }
}

// Node a leads back to itself, so nothing but the limit ends this walk. The result is an error
// without an outcome, so the clicks are the only trace of how far the run came.
TEST_F(GraphRunTest, ACircuitEndsAtTheStepLimit) {
    auto r = run(R"({"nodes":[{"id":"start","type":"start"},{"id":"a","type":"left_click"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"a"},
        {"id":"e2","source":"a","sourceHandle":"next","target":"a"}]})");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(),
              "System Error: Failed to initialize input system: Graph execution exceeded the "
              "maximum step limit (possible infinite loop)");
    // The start node is the first visit; the 100,000th visit still runs.
    EXPECT_EQ(clicks.size(), 99999u);
}

// c1 and c2 lead to each other and never back to the if node. The start and the if node use two of
// the 100,000 visits, which leaves 99,998 for the chain. Unlike a circuit in the main walk, this
// gives an outcome that still holds the steps taken.
TEST_F(GraphRunTest, ACircuitInsideACheckChainCountsTowardsTheSameLimit) {
    auto r = run(R"({"nodes":[{"id":"start","type":"start"},{"id":"i","type":"if"},
        {"id":"c1","type":"compare_variable"},{"id":"c2","type":"compare_variable"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"i"},
        {"id":"e2","source":"i","sourceHandle":"check","target":"c1"},
        {"id":"e3","source":"c1","sourceHandle":"next","target":"c2"},
        {"id":"e4","source":"c2","sourceHandle":"next","target":"c1"}]})");
    // The limit ends the chain, and the run fails at its if node.
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->failed_action_id, "i");
    EXPECT_EQ(r->error_message,
              "System Error: Failed to initialize input system: Graph execution exceeded the "
              "maximum step limit (possible infinite loop)");
    // The start's step, one per chain visit up to the limit (the start and the if node are
    // visits too), and the if node's failed step.
    EXPECT_EQ(r->steps.size(), 1u + 99998u + 1u);
}

// A disabled node is passed along its "next" edge without a step or a click. The delays on the way
// add up to a single pause, 300 + 200 + 7 = 507. If the disabled loop still used its body, e4
// would lead back to b.
TEST_F(GraphRunTest, DisabledNodesPassTheirDelaysOn) {
    auto r = run(R"({"nodes":[{"id":"start","type":"start"},{"id":"b","type":"left_click","isEnabled":false},
        {"id":"l","type":"loop","isEnabled":false},{"id":"c","type":"left_click"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"b","delayMs":300},
        {"id":"e2","source":"b","sourceHandle":"next","target":"l","delayMs":200},
        {"id":"e3","source":"l","sourceHandle":"next","target":"c","delayMs":7},
        {"id":"e4","source":"l","sourceHandle":"body","target":"b"}]})");
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->success);
    EXPECT_EQ(clock.pauses, std::vector<std::uint64_t>{507});
    // The start's step keeps its own edge e1, although the next node to run is c, which is reached
    // by e3.
    EXPECT_EQ(step_ids(*r), (Steps{{"start", "e1"}, {"c", "-"}}));
    EXPECT_EQ(clicks, std::vector<std::string>{"c"});

    // A disabled if node without "next" ends the run as a success.
    auto ended = run(R"({"nodes":[{"id":"start","type":"start"},{"id":"i","type":"if","isEnabled":false},
        {"id":"c","type":"left_click"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"i"},
        {"id":"e2","source":"i","sourceHandle":"true","target":"c"}]})");
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->success);
    // The "true" edge does not stand in for the absent "next", so c has no step.
    EXPECT_EQ(step_ids(*ended), (Steps{{"start", "e1"}}));
}

// The inner loop is entered twice and has to count from the beginning each time, which gives 2 x 2
// clicks; a count left over from the first round would give fewer. The outer loop has no "done"
// edge, so the run ends there after its second round.
TEST_F(GraphRunTest, LoopCountsAfreshWhenReachedAgainAndReadsIterationsStrictly) {
    // An outer loop of 2 around an inner loop of 2: four clicks.
    auto r = run(R"({"nodes":[{"id":"start","type":"start"},{"id":"o","type":"loop","parameters":{"iterations":2}},
        {"id":"n","type":"loop","parameters":{"iterations":2}},{"id":"c","type":"left_click"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"o"},
        {"id":"e2","source":"o","sourceHandle":"body","target":"n"},
        {"id":"e3","source":"n","sourceHandle":"body","target":"c"},
        {"id":"e4","source":"c","sourceHandle":"next","target":"n"},
        {"id":"e5","source":"n","sourceHandle":"done","target":"o"}]})");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(clicks.size(), 4u);

    // The values go into the JSON as they are written, so "\"3\"" becomes a string and 3.0 a
    // floating point number. Of these only 0 is taken as a count, and the body is skipped; the
    // others fall back to one round.
    const std::pair<const char*, std::size_t> iterations[] = {{"0", 0}, {"2.5", 1}, {"-1", 1}, {"\"3\"", 1}, {"3.0", 1}};
    for (const auto& [value, expected] : iterations) {
        clicks.clear();
        auto once = run(
            std::string(R"({"nodes":[{"id":"start","type":"start"},{"id":"l","type":"loop","parameters":{"iterations":)") +
            value + R"(}},{"id":"c","type":"left_click"}],"edges":[
            {"id":"e1","source":"start","sourceHandle":"next","target":"l"},
            {"id":"e2","source":"l","sourceHandle":"body","target":"c"},
            {"id":"e3","source":"c","sourceHandle":"next","target":"l"}]})");
        ASSERT_TRUE(once.has_value());
        EXPECT_EQ(clicks.size(), expected) << value;
    }
}

// The five repeats of a count as five executed actions but make one step. The click of b is
// recorded before it fails, hence six clicks, yet it is not counted as executed. The run ends
// there, so c has neither a click nor a step.
TEST_F(GraphRunTest, AFailingNodeEndsTheRunWithItsStepAndEvent) {
    auto r = run(R"({"nodes":[{"id":"start","type":"start"},{"id":"a","type":"left_click","repeatCount":5},
        {"id":"b","type":"left_click","parameters":{"fail":true,"repeatDelayMs":0}},{"id":"c","type":"left_click"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"a"},
        {"id":"e2","source":"a","sourceHandle":"next","target":"b"},
        {"id":"e3","source":"b","sourceHandle":"next","target":"c"}]})",
                 "m1");
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->executed_actions, 5u);
    EXPECT_EQ(r->failed_action_id, "b");
    EXPECT_EQ(r->error_message, "Input Error: Mouse error at (1, 2): the button is stuck");
    EXPECT_EQ(r->error_category, "invalid_parameters");
    // The failed node is named by its id alone; the index stays empty in a graph run.
    EXPECT_FALSE(r->failed_action_index);
    ASSERT_EQ(r->steps.size(), 3u);
    EXPECT_EQ(r->steps[2].status, "failed");
    EXPECT_EQ(r->steps[2].error_message, r->error_message);
    EXPECT_EQ(clicks.size(), 6u);
    // The nodes that passed sent no event. The payload is compared as text, so the order of its
    // keys is part of the check.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "macro-execution-node-failed");
    EXPECT_EQ(events[0].payload.dump(),
              R"({"macroId":"m1","nodeId":"b","errorMessage":"Input Error: Mouse error at (1, 2): the button is stuck"})");
}

TEST_F(GraphRunTest, StopNodesEndTheRunByTheirOutcome) {
    // The outcome is matched exactly: "Failure" with a capital letter is not the failure outcome,
    // and the run ends as a success.
    const std::pair<const char*, bool> cases[] = {{"failure", false}, {"Failure", true}, {"success", true}};
    for (const auto& [outcome, success] : cases) {
        auto r =
            run(std::string(R"({"nodes":[{"id":"start","type":"start"},{"id":"s","type":"stop","parameters":{"outcome":")") +
                outcome + R"("}}],"edges":[{"id":"e1","source":"start","sourceHandle":"next","target":"s"}]})");
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->success, success) << outcome;
        ASSERT_EQ(r->steps.size(), 2u);
        EXPECT_EQ(r->steps[1].status, success ? "passed" : "failed");
        if (!success) {
            EXPECT_EQ(r->error_message, "Macro execution stopped with a failure outcome");
            EXPECT_EQ(r->error_category, "unknown");
            EXPECT_EQ(r->failed_action_id, "s");
        }
    }
    // events is not cleared between the cases, so this speaks for all three runs, the failed one
    // included.
    EXPECT_TRUE(events.empty());
}

// x is 1, c1 wants 2 and c2 wants 1. Because c1 is not the last check, its failure does not answer
// false: the run fails at i, c2 is not tried and neither branch is taken. Neither check names an
// operator, and the message shows that "equals" is then used.
TEST_F(GraphRunTest, ChecksAnswerTheChainAndAFailureBeforeTheLastEndsTheRun) {
    const std::string nodes = R"({"nodes":[{"id":"start","type":"start"},{"id":"v","type":"set-variable",
        "parameters":{"name":"x","value":"1"}},{"id":"i","type":"if"},
        {"id":"c1","type":"compare_variable","parameters":{"variableId":"x","value":"2"}},
        {"id":"c2","type":"compare_variable","parameters":{"variableId":"x","value":"1"}},
        {"id":"t","type":"left_click"},{"id":"f","type":"left_click"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"v"},
        {"id":"e2","source":"v","sourceHandle":"next","target":"i"},
        {"id":"e3","source":"i","sourceHandle":"check","target":"c1"},
        {"id":"e4","source":"c1","sourceHandle":"next","target":"c2"},
        {"id":"e5","source":"c2","sourceHandle":"next","target":"i","targetHandle":"check-end"},
        {"id":"et","source":"i","sourceHandle":"true","target":"t"},
        {"id":"ef","source":"i","sourceHandle":"false","target":"f"}]})";
    auto r = run(nodes, "m");
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->failed_action_id, "i");
    EXPECT_EQ(r->error_message,
              "System Error: Failed to initialize input system: La comparaison de variable a échoué "
              "(valeur actuelle: 1, attendu: equals 2)");
    EXPECT_EQ(step_ids(*r), (Steps{{"start", "e1"}, {"v", "e2"}, {"c1", "e3"}, {"i", "-"}}));
    EXPECT_TRUE(clicks.empty());

    // With c1 disabled the chain is c2 alone, which holds.
    std::string disabled = nodes;
    // Puts the flag in front of c1's type key; the value 2 in the search text tells c1 from c2. If
    // the nodes above change and the text is no longer found, replace throws std::out_of_range.
    disabled.replace(disabled.find(R"("type":"compare_variable","parameters":{"variableId":"x","value":"2"})"), 0,
                     R"("isEnabled":false,)");
    auto held = run(disabled);
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(held->success);
    EXPECT_EQ(clicks, std::vector<std::string>{"t"});
    // c2 is entered by e4, the edge that leaves the disabled c1, and e3 has no step. Node i
    // appears twice, once for the return of the chain by e5 and once for the branch by et.
    EXPECT_EQ(step_ids(*held), (Steps{{"start", "e1"}, {"v", "e2"}, {"c2", "e4"}, {"i", "e5"}, {"i", "et"}, {"t", "-"}}));
}

TEST_F(GraphRunTest, ChainsEndingElsewhereThanCheckEnd) {
    // An if without a check edge takes false; a chain whose last edge enters the if node on
    // another handle runs the if node as an action, which the catalogue does not know.
    auto no_check = run(R"({"nodes":[{"id":"start","type":"start"},{"id":"i","type":"if"},{"id":"f","type":"left_click"}],
        "edges":[{"id":"e1","source":"start","sourceHandle":"next","target":"i"},
        {"id":"e2","source":"i","sourceHandle":"false","target":"f"}]})");
    ASSERT_TRUE(no_check.has_value());
    EXPECT_EQ(clicks, std::vector<std::string>{"f"});

    // The path is that of an ordinary check, from i to c and back, except that e3 enters on "in"
    // where "check-end" would close the chain.
    auto wrong_handle = run(R"({"nodes":[{"id":"start","type":"start"},{"id":"i","type":"if"},
        {"id":"c","type":"compare_variable"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"i"},
        {"id":"e2","source":"i","sourceHandle":"check","target":"c"},
        {"id":"e3","source":"c","sourceHandle":"next","target":"i","targetHandle":"in"}]})");
    ASSERT_TRUE(wrong_handle.has_value());
    EXPECT_EQ(wrong_handle->error_message, "System Error: Failed to initialize input system: Unsupported action type: if");
}

// The reader accepts this text, as run expects; the refusal comes from execute_macro_graph before
// a node has run. Two edges on one output would leave it open which of them to follow.
TEST_F(GraphRunTest, InvalidGraphsRunNothing) {
    auto r = run(R"({"nodes":[{"id":"start","type":"start"},{"id":"a","type":"left_click"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"a"},
        {"id":"e2","source":"start","sourceHandle":"next","target":"a"}]})");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().to_string(),
              "System Error: Failed to initialize input system: Invalid macro graph: node "
              "'start' has multiple edges on output 'next'");
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(events.empty());
}

// A stop while the run waits: on the real clock, the flag set from another thread.
class GraphStopTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GraphStopTest, AStopDuringADelayEndsTheRunAsStopped) {
    engine::Catalogue catalogue;
    // The click node lies behind the delay in each graph, so a count of zero shows that the run
    // did not carry on after the stop.
    std::atomic<int> clicked{0};
    catalogue.attach(engine::Arm::Mouse, [&](const MacroAction&, RunContext&) -> ActionResult {
        ++clicked;
        return core::CommandResponse::make_success(core::ActionType::MouseClick, "clicked");
    });
    auto flag = std::make_shared<std::atomic<bool>>(false);
    RunContext context{catalogue, engine::CancelToken(flag)};
    auto graph = deserialize_graph(GetParam());
    // This has to come before the thread is started: a fatal assertion returns from the test, and
    // destroying a std::thread that is still joinable ends the program.
    ASSERT_TRUE(graph.has_value()) << graph.error();

    std::chrono::steady_clock::time_point stopped_at;
    // The 150 ms give the run time to get into its delay. The time is taken before the flag is
    // set, so the measured span includes the whole reaction to the stop.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stopped_at = std::chrono::steady_clock::now();
        flag->store(true);
    });
    auto r = execute_macro_graph(GraphRunEnv{context, nullptr, std::nullopt}, *graph);
    const auto ended = std::chrono::steady_clock::now();
    // Joining comes before the assertions, which may return early, and before stopped_at is read,
    // so that the two threads do not touch it at the same time.
    stopper.join();

    // A stop is reported as an outcome with its own category, not as an error of the run.
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->error_message, "Execution stopped by user");
    EXPECT_EQ(r->error_category, "cancelled");
    EXPECT_EQ(clicked.load(), 0);
    // The delays are ten seconds; a stop reaches them within a slice. The bound is loose so
    // a busy machine does not fail it.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - stopped_at).count(), 2000);
}

// Names go by position, so this list has to keep the order of the values below and grow with them;
// an index past its end would read outside the array. GoogleTest needs the names to be distinct
// and made of letters, digits and underscores.
std::string delay_case_name(const ::testing::TestParamInfo<const char*>& info) {
    static constexpr const char* kNames[] = {"EdgeDelay", "ChainDelay", "ChainWait"};
    return kNames[info.index];
}

// The graphs put the wait in three places: on an edge of the main walk, on an edge inside a chain,
// and in an action that a chain runs. 10000 ms and 10 s are the same length, far above the bound
// of 2000 ms, so a delay that is waited out to its end fails the test.
INSTANTIATE_TEST_SUITE_P(
    Delays, GraphStopTest,
    ::testing::Values(
        // An edge delay.
        R"({"nodes":[{"id":"start","type":"start"},{"id":"a","type":"left_click"}],"edges":[
            {"id":"e1","source":"start","sourceHandle":"next","target":"a","delayMs":10000}]})",
        // The delay before a check inside a check chain.
        R"({"nodes":[{"id":"start","type":"start"},{"id":"i","type":"if"},{"id":"c","type":"compare_variable"},
            {"id":"a","type":"left_click"}],"edges":[
            {"id":"e1","source":"start","sourceHandle":"next","target":"i"},
            {"id":"e2","source":"i","sourceHandle":"check","target":"c","delayMs":10000},
            {"id":"e3","source":"c","sourceHandle":"next","target":"i","targetHandle":"check-end"},
            {"id":"e4","source":"i","sourceHandle":"true","target":"a"}]})",
        // A wait action inside a check chain.
        R"({"nodes":[{"id":"start","type":"start"},{"id":"i","type":"if"},
            {"id":"w","type":"wait","parameters":{"duration":10,"unit":"s"}},
            {"id":"a","type":"left_click"}],"edges":[
            {"id":"e1","source":"start","sourceHandle":"next","target":"i"},
            {"id":"e2","source":"i","sourceHandle":"check","target":"w"},
            {"id":"e3","source":"w","sourceHandle":"next","target":"i","targetHandle":"check-end"},
            {"id":"e4","source":"i","sourceHandle":"true","target":"a"}]})"),
    delay_case_name);

}  // namespace
}  // namespace velto::graph
