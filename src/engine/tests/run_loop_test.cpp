/*
 * Drives run_actions over fakes and checks the whole trace of a run: the arms called, the events
 * sent, the pauses taken, the steps recorded and the outcome. A World supplies the scripted arms,
 * the event log, the recorded pauses and the stop, and its context is what the loop runs against.
 * A stop or a failing action gives an outcome with success false, whereas an invalid wait makes
 * the call itself return an error. Scripts and sleep hooks are set before the run, as they decide
 * when it stops or fails.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "fakes.hpp"

namespace velto::engine {
namespace {

using test::click;
using test::make_action;
using test::Pause;
using test::wait_ms;
using test::World;
using Lines = std::vector<std::string>;

// Turns each step into "node status" or "node status: error" for comparing. It also checks that
// each step of a plain list has no edge and carries a positive timestamp.
std::vector<std::string> step_summary(const RunOutcome& o) {
    std::vector<std::string> out;
    for (const auto& s : o.steps) {
        EXPECT_FALSE(s.edge_id);
        EXPECT_GT(s.timestamp, 0);
        out.push_back(s.node_id + " " + s.status + (s.error_message ? ": " + *s.error_message : ""));
    }
    return out;
}

TEST(RunLoop, AnEmptyListSucceedsEvenWhenAlreadyStopped) {
    World w;
    // The stop is read as entries are reached, so an empty list never gets to it and still
    // succeeds.
    w.stop();
    auto ctx = w.context();
    auto r = run_actions({}, ctx);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->executed_actions, 0u);
    EXPECT_TRUE(r->steps.empty());
    EXPECT_TRUE(w.log.events.empty());
}

TEST(RunLoop, TheStopIsReadForDisabledEntriesToo) {
    World w;
    auto ctx = w.context();
    auto disabled = click("x");
    disabled.is_enabled = false;
    // Without a stop, disabled entries are passed over and the run succeeds. After it, one
    // disabled entry is enough to end the run as cancelled, though no arm is called.
    auto quiet = run_actions({disabled, disabled}, ctx);
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet->success);

    w.stop();
    auto r = run_actions({disabled}, ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->error_message, "Execution stopped by user");
    EXPECT_EQ(r->error_category, "cancelled");
    EXPECT_TRUE(r->was_stopped());
    EXPECT_TRUE(w.arms.calls.empty());
}

TEST(RunLoop, EventsStepsAndPausesOfAPlainRun) {
    World w;
    auto ctx = w.context();
    auto r = run_actions({click("A"), wait_ms("w", 200), click("B"), click("C")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->executed_actions, 3u);
    EXPECT_EQ(w.arms.calls, (Lines{"A", "B", "C"}));
    // The end of an action follows the start of the next; the wait has no events.
    EXPECT_EQ(w.log.lines(), (Lines{"start A 0", "start B 1", "end A 0", "start C 2", "end B 1", "end C 2"}));
    EXPECT_EQ(step_summary(*r), (Lines{"A passed", "B passed", "C passed"}));
    // No gap before the first action nor right after a wait; 50 ms between B and C.
    EXPECT_EQ(w.pacing.pauses, (std::vector<Pause>{{true, 200}, {false, 50}}));
    // Each arm sees a count of 1, because the loop does the repeating and hands over single
    // repetitions.
    EXPECT_EQ(w.arms.repeat_counts_seen, (std::vector<std::optional<std::uint32_t>>{1u, 1u, 1u}));

    const auto& start = w.log.events.front().payload;
    EXPECT_EQ(start.dump(), R"({"actionId":"A","actionIndex":0})");
}

TEST(RunLoop, PositionsSkipWaitsAndDisabledRowsAndNameTheFailure) {
    World w;
    w.arms.script["D"] = [](const MacroAction&, RunContext&) { return test::fails_with("Unsupported action type: boom"); };
    auto off = click("off");
    off.is_enabled = false;
    auto ctx = w.context();
    // Only enabled actions that are not waits take a position: A is 0, C is 1 and D is 2. "B" is a
    // wait despite its id, because its type is "delay". D asks for two repetitions but its first
    // failure ends the run, so it is called once and E is never reached.
    auto r = run_actions({click("A"), off, wait_ms("w", 0), make_action("B", "delay", {{"duration", 1}}), click("C"), off,
                          click("D", 2), click("E")},
                         ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(w.arms.calls, (Lines{"A", "C", "D"}));
    EXPECT_EQ(r->failed_action_index, 2u);
    EXPECT_EQ(r->failed_action_id, "D");
    EXPECT_EQ(r->executed_actions, 2u);
    EXPECT_EQ(r->error_message, "System Error: Failed to initialize input system: Unsupported action type: boom");
    EXPECT_EQ(r->error_category, "invalid_parameters");
    // The end of D is sent before the failure event, so a view sees the action close before it is
    // marked as failed.
    EXPECT_EQ(w.log.lines(), (Lines{"start A 0", "start C 1", "end A 0", "start D 2", "end C 1", "end D 2", "failed D"}));
    EXPECT_EQ(
        w.log.events.back().payload.dump(),
        R"({"macroId":null,"nodeId":"D","errorMessage":"System Error: Failed to initialize input system: Unsupported action type: boom"})");
    EXPECT_EQ(step_summary(*r),
              (Lines{"A passed", "C passed",
                     "D failed: System Error: Failed to initialize input system: Unsupported action type: boom"}));
}

TEST(RunLoop, RepetitionsPauseBetweenThemAndCountEach) {
    World w;
    auto ctx = w.context();
    auto r = run_actions({click("A", 3, {{"repeatDelayMs", 100}}), click("Z", 0), click("B")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_EQ(w.arms.calls, (Lines{"A", "A", "A", "B"}));
    // Repetitions are counted, not list entries: 3 for A, 0 for Z and 1 for B make 4.
    EXPECT_EQ(r->executed_actions, 4u);
    EXPECT_EQ(step_summary(*r), (Lines{"A passed", "Z passed", "B passed"}));
    // Three repetitions of A have two pauses of 100 between them, and none after the last. The
    // ordinary gap of 50 then comes before Z and again before B, even though Z runs nothing.
    EXPECT_EQ(w.pacing.pauses, (std::vector<Pause>{{true, 100}, {true, 100}, {false, 50}, {false, 50}}));
    // A count of 0 runs nothing yet has its events and its position.
    EXPECT_EQ(w.log.lines(), (Lines{"start A 0", "start Z 1", "end A 0", "start B 2", "end Z 1", "end B 2"}));
}

TEST(RunLoop, EndlessRepetitionNeedsACancelFlagAndPausesAtLeastTwentyMilliseconds) {
    {
        World w;
        auto ctx = w.context(/*cancellable=*/false);
        // With no cancel flag the endless setting is dropped and the count of 2 applies. The pause
        // stays at 5, as the floor of 20 belongs to endless repetition.
        auto r = run_actions({click("A", 2, {{"repeatInfinite", true}, {"repeatDelayMs", 5}})}, ctx);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->success);
        EXPECT_EQ(w.arms.calls.size(), 2u);
        EXPECT_EQ(w.pacing.pauses, (std::vector<Pause>{{true, 5}}));
    }
    World w;
    w.arms.script["A"] = [&](const MacroAction&, RunContext&) -> ActionResult {
        // The call is already recorded when the script runs, so the stop falls inside the fifth
        // repetition. That one still counts, giving 5 calls but only 4 pauses, each raised from 5
        // to 20.
        if (w.arms.calls.size() == 5) w.stop();
        return core::CommandResponse::make_success(core::ActionType::MouseClick, "ok");
    };
    auto ctx = w.context();
    auto r = run_actions({click("A", 1, {{"repeatInfinite", true}, {"repeatDelayMs", 5}}), click("B")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->was_stopped());
    EXPECT_EQ(r->executed_actions, 5u);
    EXPECT_EQ(w.arms.calls, Lines(5, "A"));
    EXPECT_EQ(w.pacing.pauses, std::vector<Pause>(4, Pause{true, 20}));
    // A stopped action leaves no step, neither passed nor failed, yet its end event is still sent
    // so that no view keeps showing it as running.
    EXPECT_TRUE(r->steps.empty());
    EXPECT_EQ(w.log.lines(), (Lines{"start A 0", "end A 0"}));
}

TEST(RunLoop, AStopDuringAWaitEndsTheRunStopped) {
    World w;
    w.pacing.on_sleep = [&](std::uint64_t ms) {
        // Matching on 10000 ties the stop to the wait itself and not to the ordinary gap of 50
        // between A and B.
        if (ms == 10'000) w.stop();
    };
    auto ctx = w.context();
    auto r = run_actions({click("A"), click("B"), wait_ms("w", 10'000), click("C")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->was_stopped());
    EXPECT_EQ(r->executed_actions, 2u);
    EXPECT_EQ(step_summary(*r), (Lines{"A passed", "B passed"}));
    // The end of B was being held back for the start of the next action. The stop means there is
    // none, so the end is sent on its own.
    EXPECT_EQ(w.log.lines(), (Lines{"start A 0", "start B 1", "end A 0", "end B 1"}));
    EXPECT_EQ(w.arms.calls, (Lines{"A", "B"}));
}

TEST(RunLoop, AStopDuringARepetitionPauseEndsTheActionAtItsOwnPosition) {
    World w;
    w.pacing.on_sleep = [&](std::uint64_t) { w.stop(); };
    auto ctx = w.context();
    auto r = run_actions({click("A"), click("B", 3, {{"repeatDelayMs", 70}})}, ctx);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->was_stopped());
    EXPECT_EQ(w.arms.calls, (Lines{"A", "B"}));
    // B stops after one of its three repetitions, and its end event carries position 1, the same
    // as its start.
    EXPECT_EQ(w.log.lines(), (Lines{"start A 0", "start B 1", "end A 0", "end B 1"}));
}

TEST(RunLoop, AStopReachesARealWaitWithinASecond) {
    World w;
    auto ctx = w.context();
    // A null pacing makes the loop really sleep, which tests that a long wait notices the stop
    // while it is under way.
    ctx.pacing = nullptr;  // the system clock
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        w.stop();
    });
    const auto start = std::chrono::steady_clock::now();
    auto r = run_actions({click("A"), wait_ms("w", 10'000), click("B")}, ctx);
    const auto took = std::chrono::steady_clock::now() - start;
    // The join has to come before the ASSERT lines: a failed one returns from the test, and
    // destroying a thread that is still joinable ends the program.
    stopper.join();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->was_stopped());
    // The stop comes after about 150 ms of a wait of 10 seconds, so a wait that looked at the flag
    // only when it finished would miss this limit by far.
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(w.log.lines(), (Lines{"start A 0", "end A 0"}));
}

TEST(RunLoop, AnInvalidWaitEndsTheWholeRunWithItsError) {
    World w;
    auto ctx = w.context();
    auto r = run_actions({click("A"), make_action("w", "delay", {{"duration", 5}, {"unit", "hours"}}), click("B")}, ctx);
    // The call returns an error and not an outcome, so there are no steps or failed position to
    // look at. The end of A, still held back for the next start, is not sent.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(),
              "Input Error: Invalid parameter 'unit' with value 'hours': Delay unit must be 'ms', 's', or 'min'");
    EXPECT_EQ(w.log.lines(), (Lines{"start A 0"}));
    EXPECT_EQ(w.arms.calls, (Lines{"A"}));
}

TEST(RunLoop, OnlyTheExactWaitTypesAreSleptByTheLoop) {
    World w;
    auto ctx = w.context();
    // The type is compared with its case, so "Wait" goes to the arms like any other action, takes
    // position 0 and fails there as unsupported.
    auto r = run_actions({make_action("W", "Wait", {{"duration", 1}})}, ctx);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->error_message, "System Error: Failed to initialize input system: Unsupported action type: Wait");
    EXPECT_EQ(r->failed_action_index, 0u);
}

TEST(RunLoop, AResponseThatIsNotASuccessStillCountsAndTheRunGoesOn) {
    World w;
    w.arms.script["img"] = [](const MacroAction&, RunContext&) -> ActionResult {
        core::CommandResponse r = core::CommandResponse::make_success(core::ActionType::MouseClick, "Image not found");
        // The arm did its work but found nothing. Only an error from the arm ends a run, so this
        // response counts as executed and B follows, giving 2.
        r.success = false;
        return r;
    };
    auto ctx = w.context();
    auto r = run_actions({make_action("img", "conditional_click", {{"advanced_type", "image"}}), click("B")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->executed_actions, 2u);
}

TEST(RunLoop, AnArmWithoutABodyFailsTheRunCleanly) {
    World w;
    Catalogue bare;
    auto ctx = w.context();
    // Everything but the catalogue is taken from the usual context, so the failure can only come
    // from the arm that has no body. It is reported as an ordinary failed action.
    RunContext bare_ctx{bare, ctx.cancel, ctx.events, ctx.load_macro, {}, nullptr, &w.pacing};
    auto r = run_actions({make_action("k", "key_category")}, bare_ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->error_message, "System Error: Failed to initialize input system: key_category is not available yet");
    EXPECT_EQ(r->failed_action_id, "k");
}

TEST(RunLoop, AHandlerThatThrowsFailsItsActionAndTheRunStops) {
    World w;
    // The exception must not leave run_actions. It becomes the failure of B at position 1, with
    // its text kept at the end of the message, and C is not run.
    w.arms.script["B"] = [](const MacroAction&, RunContext&) -> ActionResult { throw std::runtime_error("kaput"); };
    auto ctx = w.context();
    auto r = run_actions({click("A"), click("B"), click("C")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->failed_action_id, "B");
    EXPECT_EQ(r->failed_action_index, 1u);
    EXPECT_EQ(r->error_message, "System Error: Failed to initialize input system: Failed to execute mouse action: kaput");
    EXPECT_EQ(w.arms.calls, (Lines{"A", "B"}));
    EXPECT_EQ(w.log.lines().back(), "failed B");
}

TEST(RunLoop, ARefusedStoredRowFailsWhenReachedNamingItself) {
    World w;
    macros::models::MacroAction row;
    row.id = "neg";
    row.action_type = "left_click";
    row.parameters = "{}";
    row.repeat_count = -1;
    // Converting the rows does not reject the negative count. The error travels with the action
    // until the loop reaches it, so A, inserted in front, still runs and the refused row fails at
    // position 1.
    auto actions = actions_from_rows({row});
    actions.insert(actions.begin(), click("A"));
    auto ctx = w.context();
    auto r = run_actions(actions, ctx);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->success);
    EXPECT_EQ(r->failed_action_id, "neg");
    EXPECT_EQ(r->failed_action_index, 1u);
    EXPECT_EQ(r->error_category, "invalid_parameters");
    EXPECT_EQ(
        r->error_message,
        "Input Error: Invalid parameter 'repeat_count' with value '-1': Repeat count must be between 0 and 4294967295");
    EXPECT_EQ(w.arms.calls, (Lines{"A"}));
}

TEST(RunLoop, WithoutASinkNothingIsSentAndAFailingSinkChangesNothing) {
    World w;
    auto ctx = w.context(true, /*with_events=*/false);
    auto r = run_actions({click("A"), click("B")}, ctx);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_TRUE(w.log.events.empty());

    // An exception from the sink is swallowed: losing a view must not fail actions that worked.
    ctx.events = [](std::string_view, const nlohmann::ordered_json&) { throw std::runtime_error("window gone"); };
    auto again = run_actions({click("A"), click("B")}, ctx);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->success);
    EXPECT_EQ(again->executed_actions, 2u);
}

TEST(Outcome, CommandErrorOfAFailedRun) {
    // A missing message and category fall back to "Execution failed" and Unknown. A category name
    // that is not recognised also gives Unknown, but the message is kept.
    EXPECT_EQ(outcome_error(std::nullopt, std::nullopt),
              core::CommandError(core::ErrorCategory::Unknown, "Execution failed"));
    EXPECT_EQ(outcome_error("Execution stopped by user", "cancelled"),
              core::CommandError(core::ErrorCategory::Cancelled, "Execution stopped by user"));
    EXPECT_EQ(outcome_error("x", "no_such_category"), core::CommandError(core::ErrorCategory::Unknown, "x"));
}

}  // namespace
}  // namespace velto::engine
