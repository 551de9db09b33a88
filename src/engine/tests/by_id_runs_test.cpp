// Runs of stored macros by id: with history, without, and in the background.

#include "dispatch/dispatcher.hpp"
#include "run_fixture.hpp"

namespace velto::engine::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Both the answered error and the stored error_message are compared with this text. It contains
// the name 'Graphy', so a test that uses it has to store its macro under that name.
const std::string kNotAvailable =
    "System Error: Failed to initialize input system: Macro 'Graphy' is a graph macro, and graph runs are not "
    "available yet";

// Wraps the run functions so that each test reads as store, run, then check of clicks, events,
// history rows and registered executions.
class ByIdRuns : public RunsTest {
protected:
    // Without an execution id the run is tied to no registered execution. A test that wants to
    // stop it has to register an id first and pass that same id here.
    std::expected<void, core::CommandError> by_id(const std::string& id, std::optional<std::string> execution = {}) {
        return execute_macro_by_id(services(), id, execution);
    }
    // Joins the run's thread before returning, so a test can check events and history without
    // waiting. The result is still the answer given at the start: a run that later fails or is
    // stopped returns its id here, and its end shows up in the events.
    std::expected<std::string, core::CommandError> in_background(const std::string& id) {
        auto r = execute_macro_by_id_async(services(), id);
        threads.join_all();
        return r;
    }
    // Counts over the whole event log of the test, so the number sums up all runs made so far.
    std::size_t count(std::string_view name) const {
        std::size_t n = 0;
        for (const auto& e : fixture.app.events()) n += e.event == name;
        return n;
    }
};

// Works on its own copy and hands it back, so it can wrap an action right inside a store() list.
MacroAction disabled(MacroAction a) {
    a.is_enabled = false;
    return a;
}

// The plan is three clicks of "a" and one of "b"; the disabled row adds nothing. That gives 3 + 1
// = 4 for both counts, so they count repeats and not the rows of the macro.
TEST_F(ByIdRuns, AListRunIsAnnouncedAndRecordedOnce) {
    store("m1", "Mine", {click("a", 3), disabled(click("off")), click("b")});
    auto r = by_id("m1");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(arms.calls, (std::vector<std::string>{"a", "a", "a", "b"}));
    EXPECT_EQ(run_events(), std::vector<std::string>{std::string(kMacroExecutedEvent)});
    // The payload is the bare macro name, unlike the execution events of background runs, which
    // carry an object.
    EXPECT_EQ(event(kMacroExecutedEvent)->payload, "Mine");
    EXPECT_TRUE(fixture.executions.list().empty());

    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].task_id, "shortcut_m1");
    EXPECT_EQ(rows[0].task_name, "Shortcut: Mine");
    EXPECT_EQ(rows[0].macro_file_path, "macro_id:m1");
    EXPECT_EQ(rows[0].macro_name, "Mine");
    EXPECT_TRUE(rows[0].success);
    EXPECT_EQ(rows[0].execution_count, 4);
    EXPECT_EQ(rows[0].successful_action_count, 4);
    EXPECT_EQ(rows[0].error_message, std::nullopt);
    EXPECT_EQ(rows[0].failed_action_index, std::nullopt);
    EXPECT_TRUE(steps().empty());

    // A second run adds a row under the same task_id: the id is derived from the macro, so it does
    // not tell two runs apart.
    ASSERT_TRUE(by_id("m1"));
    EXPECT_EQ(history().size(), 2u);
    EXPECT_EQ(history()[1].task_id, "shortcut_m1");
}

// Nothing to run is a success here, whether the macro has no rows or has just disabled ones, and
// it is still announced and recorded. The background run differs: it refuses an empty macro.
TEST_F(ByIdRuns, AMacroWithNothingToRunSucceedsWithACountOfZero) {
    store("empty", "Empty", {});
    store("off", "Off", {disabled(click("x")), disabled(call("y", "empty"))});
    for (const char* id : {"empty", "off"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(by_id(id));
        // Each pass adds one row at the end, so back() is the row of the run just made.
        EXPECT_TRUE(history().back().success);
        EXPECT_EQ(history().back().execution_count, 0);
    }
    EXPECT_TRUE(arms.calls.empty());
    EXPECT_EQ(count(kMacroExecutedEvent), 2u);
}

TEST_F(ByIdRuns, AFailingFirstActionCountsThePlanButOnlyWhatSucceeded) {
    store("m1", "Mine", {click("a"), click("b"), click("c"), click("d"), click("e")});
    arms.script["a"] = [](const MacroAction&, RunContext&) { return fails_with("Permission denied by the system"); };
    auto r = by_id("m1");
    ASSERT_FALSE(r);
    // The action reports just "Permission denied by the system"; the run puts the input system
    // prefix before it, and the answer and the history row carry the same full text.
    const std::string text = "System Error: Failed to initialize input system: Permission denied by the system";
    EXPECT_EQ(r.error(), core::CommandError::from_text(text));
    EXPECT_FALSE(event(kMacroExecutedEvent));
    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].success);
    // The count is the planned one: five single clicks give 5, although the run ended at the
    // first. The number of successes, 0, is kept apart from it, and the failed index counts from
    // zero.
    EXPECT_EQ(rows[0].execution_count, 5);
    EXPECT_EQ(rows[0].successful_action_count, 0);
    EXPECT_EQ(rows[0].failed_action_index, 0);
    EXPECT_EQ(rows[0].failed_action_id, "a");
    EXPECT_EQ(rows[0].error_message, text);
    // The expected category is taken from the same kind of error, so this check follows the
    // classification instead of fixing a name for it.
    EXPECT_EQ(rows[0].error_category,
              std::string(core::category_name(core::AppError::input_init("Permission denied by the system").category())));
}

// Events and history are side effects of a run. If either fails, the caller must still get the
// result of the actions themselves.
TEST_F(ByIdRuns, AnEventOrAHistoryRowThatCannotBeWrittenChangesNoAnswer) {
    store("m1", "Mine", {click("a")});
    fixture.app.set_fail_emit(true);
    ASSERT_TRUE(by_id("m1"));
    ASSERT_TRUE(execute_macro_by_id_no_history(services(), "m1"));
    // The two runs above leave one row: the first wrote it despite the failed emit, and the run
    // without history writes none.
    EXPECT_EQ(history().size(), 1u);

    fixture.app.set_fail_emit(false);
    auto pool = fixture.database.get_db_pool();
    // From here on the trigger aborts each insert into execution_history, so the run is carried
    // out but its row is refused.
    ASSERT_TRUE((*pool)->execute(
        "CREATE TRIGGER refuse_runs BEFORE INSERT ON execution_history BEGIN SELECT RAISE(ABORT, 'no runs'); END"));
    ASSERT_TRUE(by_id("m1"));
    EXPECT_TRUE(event(kMacroExecutedEvent));
    arms.script["a"] = [](const MacroAction&, RunContext&) { return fails_with("Window not found"); };
    // The answer is the error of the action, not the "no runs" text of the refused insert. The
    // single row left is the one written before the trigger existed.
    EXPECT_EQ(by_id("m1").error().message, "System Error: Failed to initialize input system: Window not found");
    EXPECT_EQ(history().size(), 1u);
}

// The last argument of store() gives the stored repeat counts in row order: 1 for "a" and -1 for
// "b". The count is checked when its action's turn comes, so "a" has already been clicked when "b"
// fails.
TEST_F(ByIdRuns, ANegativeStoredRepeatCountFailsItsActionWithoutRunningIt) {
    store("m1", "Mine", {click("a"), click("b")}, std::nullopt, {1, -1});
    auto r = by_id("m1");
    ASSERT_FALSE(r);
    EXPECT_EQ(arms.calls, std::vector<std::string>{"a"});
    // The upper bound is the largest unsigned 32-bit value. A part of the message is searched for
    // because the run may put its own text around it.
    EXPECT_NE(r.error().message.find("Repeat count must be between 0 and 4294967295"), std::string::npos)
        << r.error().message;
    EXPECT_EQ(history()[0].failed_action_id, "b");
    EXPECT_EQ(history()[0].failed_action_index, 1);
    EXPECT_EQ(history()[0].error_category, "invalid_parameters");
}

TEST_F(ByIdRuns, AStopDuringAWaitEndsTheRunAsStopped) {
    store("m1", "Mine", {click("a"), wait_ms("w", 60000), click("b")});
    // The test plays the owner here: it registers the execution, and the run finds its cancel flag
    // through the id passed to by_id.
    auto started = fixture.executions.start("exec-1", "m1", "Mine");
    // The hook is called when the run reaches its wait, which puts the stop between "a" and "b" on
    // each test run, with no timing involved.
    on_sleep = [this](std::uint64_t) { EXPECT_TRUE(fixture.executions.stop("exec-1")); };
    auto r = by_id("m1", "exec-1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Execution stopped by user");
    EXPECT_EQ(arms.calls, std::vector<std::string>{"a"});
    EXPECT_EQ(history()[0].error_category, "cancelled");
    EXPECT_FALSE(history()[0].success);
    // The run does not end the registration it was given: its owner does.
    EXPECT_EQ(fixture.executions.list().size(), 1u);
}

// The wait sits in the called macro, so the stop has to travel up through the call: neither the
// rest of "inner" nor the "after" click of "outer" may run.
TEST_F(ByIdRuns, AStopInsideACalledMacroStopsTheCaller) {
    store("inner", "Inner", {wait_ms("w", 60000), click("never")});
    store("outer", "Outer", {call("c", "inner"), click("after")});
    auto started = fixture.executions.start("exec-1", "outer", "Outer");
    on_sleep = [this](std::uint64_t) { fixture.executions.stop("exec-1"); };
    auto r = by_id("outer", "exec-1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Execution stopped by user");
    EXPECT_TRUE(arms.calls.empty());
    // Two macros took part but there is one row, so a called macro adds none of its own.
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0].error_category, "cancelled");
}

// An unknown execution id is no error. The run goes on without a flag to watch, so the stop tried
// during the wait finds nothing to act on and "b" is still clicked.
TEST_F(ByIdRuns, AnExecutionIdTheRegistryDoesNotHoldGivesNoCancelFlag) {
    store("m1", "Mine", {click("a"), wait_ms("w", 10), click("b")});
    on_sleep = [this](std::uint64_t) { stop_registered(); };
    ASSERT_TRUE(by_id("m1", "not-registered"));
    EXPECT_EQ(arms.calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ByIdRuns, AMissingMacroAnswersTheLoaderAndLeavesNoTrace) {
    auto r = by_id("nope");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Macro not found");
    EXPECT_EQ(execute_macro_by_id_no_history(services(), "nope").error().message, "Macro not found");
    // The background start puts "Failed to load macro: " before the loader's text, while the two
    // direct runs pass that text on unchanged.
    auto async = in_background("nope");
    ASSERT_FALSE(async);
    EXPECT_EQ(async.error(), core::CommandError::from_text("Failed to load macro: Macro not found"));
    // The macro is loaded before anything is registered, announced or recorded, so a failed load
    // leaves nothing to close.
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(fixture.app.events().empty());
    EXPECT_TRUE(fixture.executions.list().empty());
}

// No graph runner is set here, so this is the answer a graph macro gets by default. The run still
// gets a history row, with counts of zero and no failed index, since no action was started.
TEST_F(ByIdRuns, AGraphMacroEndsWithAClearErrorWhileGraphRunsAreNotAvailable) {
    store("g", "Graphy", {click("row")}, std::string(R"({"nodes":[],"edges":[]})"));
    auto r = by_id("g");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), core::CommandError::from_text(kNotAvailable));
    EXPECT_TRUE(arms.calls.empty());  // the rows of a graph macro never run
    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].success);
    EXPECT_EQ(rows[0].error_message, kNotAvailable);
    EXPECT_EQ(rows[0].execution_count, 0);
    EXPECT_EQ(rows[0].successful_action_count, 0);
    EXPECT_EQ(rows[0].failed_action_index, std::nullopt);
}

// How each way a run ends is recorded and answered, by the run with history and the one
// without (which writes nothing and never sees a cancel flag).
TEST_F(ByIdRuns, TheRunWithoutHistoryAnswersItsOwnWay) {
    // A graph that ran but failed at a node. Its two executed actions are expected as both counts
    // in the row, and its failed node id is stored although its index is not.
    RunOutcome node_failed;
    node_failed.executed_actions = 2;
    node_failed.failed_action_id = "node-7";
    node_failed.failed_action_index = 4;  // a graph's index is never stored
    node_failed.error_message = "Timeout waiting for the image";
    node_failed.error_category = "element_not_found";
    RunOutcome graph_done = RunOutcome::completed(3, {});

    struct Case {
        std::string name;
        std::optional<std::string> graph;
        // The result has three levels: the outer error is graph text that could not be read, the
        // error inside RunResult is a run that broke off, and a RunOutcome is a run that reached
        // an end, which may itself be a failure.
        std::function<std::expected<RunResult, std::string>()> graph_run;
        // In both expected answers nullopt stands for success.
        std::optional<core::CommandError> with_history;
        std::optional<core::CommandError> without;
        bool success;
        std::int64_t count;
        std::optional<std::string> category;
        std::optional<std::string> failed_id;
    };
    // With history the error is reduced to text and the command error is rebuilt from that text.
    // Without history the stated category is kept, and an unreadable graph has a different
    // opening: "Failed to parse macro graph" instead of "Invalid macro graph format".
    const Case cases[] = {
        {"unreadable graph", "", [] { return std::unexpected(std::string("EOF while parsing at line 1 column 0")); },
         core::CommandError::from_text("Invalid macro graph format: EOF while parsing at line 1 column 0"),
         core::CommandError::from_text("Failed to parse macro graph: EOF while parsing at line 1 column 0"), false, 0,
         "invalid_parameters", std::nullopt},
        {"graph run error", "{}",
         [] { return RunResult(std::unexpected(core::AppError::permission("capture", "Access denied"))); },
         core::CommandError::from_text(core::AppError::permission("capture", "Access denied").to_string()),
         core::CommandError::from_app_error(core::AppError::permission("capture", "Access denied")), false, 0,
         std::string(core::category_name(core::AppError::permission("capture", "Access denied").category())), std::nullopt},
        {"graph node failed", "{}", [node_failed] { return RunResult(node_failed); },
         core::CommandError::from_text("Timeout waiting for the image"),
         core::CommandError(core::ErrorCategory::ElementNotFound, "Timeout waiting for the image"), false, 2,
         "element_not_found", "node-7"},
        {"graph done", "{}", [graph_done] { return RunResult(graph_done); }, std::nullopt, std::nullopt, true, 3,
         std::nullopt, std::nullopt},
    };
    // The graph hook below is set once and calls whatever is held here, so each case just swaps
    // this function before its runs.
    std::function<std::expected<RunResult, std::string>()> current;
    std::vector<GraphCall> calls;
    stored_graph = [&](const GraphCall& call, RunContext&) {
        calls.push_back(call);
        return current();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store("g", "Graphy", {click("row")}, c.graph);
        current = c.graph_run;
        // History grows from case to case because they share one test, so each case is measured
        // against the number of rows before it.
        const std::size_t rows_before = history().size();
        auto with = by_id("g");
        auto without = execute_macro_by_id_no_history(services(), "g");
        // Turns the result into an optional error, so one comparison covers success and failure
        // alike.
        EXPECT_EQ(with ? std::nullopt : std::optional(with.error()), c.with_history);
        EXPECT_EQ(without ? std::nullopt : std::optional(without.error()), c.without);
        const auto rows = history();
        // Two runs were made but one row is expected, which also proves that the run without
        // history wrote none.
        ASSERT_EQ(rows.size(), rows_before + 1);
        EXPECT_EQ(rows.back().success, c.success);
        EXPECT_EQ(rows.back().execution_count, c.count);
        // For a graph both counts are the executed actions, such as 2 and 2 for the failed node. A
        // failed list run differs: it stores the planned count beside the successes.
        EXPECT_EQ(rows.back().successful_action_count, c.count);
        EXPECT_EQ(rows.back().error_category, c.category);
        EXPECT_EQ(rows.back().failed_action_id, c.failed_id);
        EXPECT_EQ(rows.back().failed_action_index, std::nullopt);
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().macro_id, "g");
    // The stack already holds the macro being run, so a call back to "g" from inside the graph can
    // be recognised as recursion.
    EXPECT_EQ(calls.back().stack, CallStack{"g"});
    EXPECT_TRUE(arms.calls.empty());
    EXPECT_EQ(count(kMacroExecutedEvent), 2u);  // the successful graph run, with and without history
}

// The expected error is built from the category and the text of the AppError. The run with history
// is compared with an error made from the text alone.
TEST_F(ByIdRuns, AnUnsuccessfulListRunWithoutHistoryAnswersItsStatedCategory) {
    store("m1", "Mine", {click("a")});
    arms.script["a"] = [](const MacroAction&, RunContext&) { return fails_with("Permission denied by the system"); };
    auto r = execute_macro_by_id_no_history(services(), "m1");
    ASSERT_FALSE(r);
    const core::AppError e = core::AppError::input_init("Permission denied by the system");
    EXPECT_EQ(r.error(), core::CommandError(e.category(), e.to_string()));
    EXPECT_TRUE(history().empty());
}

TEST_F(ByIdRuns, ABackgroundRunIsTrackedFromStartToItsEnd) {
    store("m1", "Mine", {click("a"), disabled(click("off")), click("b")});
    auto id = in_background("m1");
    ASSERT_TRUE(id) << id.error().message;
    // The order matters to a listener: the start comes first, the announcement of the macro next,
    // and the closing event last.
    EXPECT_EQ(run_events(), (std::vector<std::string>{std::string(kExecutionStartedEvent), std::string(kMacroExecutedEvent),
                                                      std::string(kExecutionCompletedEvent)}));
    const auto started = event(kExecutionStartedEvent)->payload;
    EXPECT_EQ(started["executionId"], *id);
    EXPECT_EQ(started["macroName"], "Mine");
    EXPECT_EQ(started["totalActions"], 3);  // every row, the disabled one too
    // Compared as ordered_json, which keeps keys in the order they were added.
    EXPECT_EQ(event(kExecutionCompletedEvent)->payload,
              (ordered_json{{"executionId", *id}, {"macroId", "m1"}, {"macroName", "Mine"}}));
    // The background run made this registration itself, so it also has to end it. A registration
    // passed in by id is left to its owner instead.
    EXPECT_TRUE(fixture.executions.list().empty());
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0].task_id, "shortcut_m1");
}

TEST_F(ByIdRuns, ABackgroundRunStoppedOrFailedSaysSo) {
    store("m1", "Mine", {click("a"), wait_ms("w", 60000), click("b")});
    // The id is not known until in_background returns, when the run is already over, so the hook
    // stops what is registered and needs no id.
    on_sleep = [this](std::uint64_t) { stop_registered(); };
    auto id = in_background("m1");
    ASSERT_TRUE(id);
    // A stopped run sends neither the macro executed event nor a completed one; the stopped event
    // alone closes it.
    EXPECT_EQ(run_events(),
              (std::vector<std::string>{std::string(kExecutionStartedEvent), std::string(kExecutionStoppedEvent)}));
    EXPECT_EQ(keys(event(kExecutionStoppedEvent)->payload),
              (std::vector<std::string>{"executionId", "macroId", "macroName"}));
    EXPECT_EQ(history()[0].error_category, "cancelled");

    // Marks the end of the first run's events, so the checks below see those of the second run
    // alone.
    const std::size_t from = fixture.app.events().size();
    // With the hook removed the wait passes without a stop, and the run gets as far as "b", which
    // now fails.
    on_sleep = nullptr;
    arms.script["b"] = [](const MacroAction&, RunContext&) { return fails_with("Window not found"); };
    id = in_background("m1");
    ASSERT_TRUE(id);
    EXPECT_EQ(run_events(from),
              (std::vector<std::string>{std::string(kExecutionStartedEvent), std::string(kExecutionFailedEvent)}));
    const auto failed = event(kExecutionFailedEvent, from)->payload;
    // Besides the three keys of a stopped run, a failed one carries the error object and a
    // background mark.
    EXPECT_EQ(keys(failed), (std::vector<std::string>{"executionId", "macroId", "macroName", "background", "error"}));
    EXPECT_EQ(failed["executionId"], *id);
    EXPECT_EQ(failed["background"], true);
    const std::string text = "System Error: Failed to initialize input system: Window not found";
    EXPECT_EQ(failed["error"], ordered_json(core::CommandError::from_text(text).to_json()));
    EXPECT_TRUE(fixture.executions.list().empty());
}

TEST_F(ByIdRuns, AStopAskedForAfterTheLastActionStillEndsAsStopped) {
    store("m1", "Mine", {click("a")});
    // The stop is asked for from inside the last action, which then succeeds. No further action or
    // wait follows at which the run could notice it.
    arms.script["a"] = [this](const MacroAction&, RunContext&) -> ActionResult {
        stop_registered();
        return core::CommandResponse::make_success(core::ActionType::MouseClick, "a");
    };
    ASSERT_TRUE(in_background("m1"));
    EXPECT_TRUE(history()[0].success);  // the run itself finished
    // The closing event depends on whether a stop was asked for, not on the result of the run, so
    // a row marked as success can go with a stopped event.
    EXPECT_EQ(run_events().back(), kExecutionStoppedEvent);
    EXPECT_FALSE(event(kExecutionCompletedEvent));
}

TEST_F(ByIdRuns, ABackgroundRunNeedsSomethingToRun) {
    store("empty", "Empty", {});
    store("blank", "Blank", {}, std::string(""));
    for (const char* id : {"empty", "blank"}) {
        auto r = in_background(id);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), core::CommandError(core::ErrorCategory::InvalidParameters, "Macro has no actions"));
    }
    // The refusal comes before the start is announced or registered, so there is no execution to
    // close.
    EXPECT_TRUE(fixture.app.events().empty());
    EXPECT_TRUE(fixture.executions.list().empty());

    // Graph text that is present but cannot be read still starts a run, which fails.
    store("bad", "Bad", {}, std::string("not a graph"));
    stored_graph = [](const GraphCall&, RunContext&) -> std::expected<RunResult, std::string> {
        return std::unexpected(std::string("expected value at line 1 column 1"));
    };
    // The caller still gets an id, because the graph is read within the run. The failure is
    // reported through the failed event.
    ASSERT_TRUE(in_background("bad"));
    EXPECT_EQ(event(kExecutionFailedEvent)->payload["error"]["message"],
              "Invalid macro graph format: expected value at line 1 column 1");
}

// The thread is started after the start event has gone out, so a refused thread must be closed on
// both sides: an error for the caller, and a failed event with the same executionId for listeners.
TEST_F(ByIdRuns, ABackgroundThreadThatCannotStartIsClosedAsFailed) {
    store("m1", "Mine", {click("a")});
    threads.refuse = true;
    auto r = in_background("m1");
    ASSERT_FALSE(r);
    const core::CommandError expected =
        core::CommandError::from_text(std::string("Failed to spawn macro execution thread: ") + TestThreads::kRefusal);
    EXPECT_EQ(r.error(), expected);
    EXPECT_EQ(run_events(),
              (std::vector<std::string>{std::string(kExecutionStartedEvent), std::string(kExecutionFailedEvent)}));
    const auto failed = event(kExecutionFailedEvent)->payload;
    EXPECT_EQ(failed["executionId"], event(kExecutionStartedEvent)->payload["executionId"]);
    EXPECT_EQ(failed["background"], true);
    EXPECT_EQ(failed["error"], ordered_json(expected.to_json()));
    EXPECT_TRUE(fixture.executions.list().empty());
    EXPECT_TRUE(arms.calls.empty());
    // No action was reached and no run took place, so there is no row either, unlike a run that
    // fails on its way.
    EXPECT_TRUE(history().empty());
}

// An exception that leaves the function of a std::thread ends the whole process. The background
// run has to turn it into a failed event and still drop its registration.
TEST_F(ByIdRuns, AFaultInsideABackgroundRunClosesItAsFailed) {
    store("g", "Graphy", {}, std::string("{}"));
    stored_graph = [](const GraphCall&, RunContext&) -> std::expected<RunResult, std::string> {
        throw std::runtime_error("graph runner broke");
    };
    ASSERT_TRUE(in_background("g"));
    EXPECT_TRUE(fixture.executions.list().empty());
    const auto failed = event(kExecutionFailedEvent);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->payload["background"], true);
    // An exception gets a category of its own, which tells it apart from an error returned by a
    // run.
    EXPECT_EQ(failed->payload["error"]["category"], "panic");
    const std::string message = failed->payload["error"]["message"];
    EXPECT_NE(message.find("graph runner broke"), std::string::npos) << message;

    // The process goes on: the next run works.
    stored_graph = [](const GraphCall&, RunContext&) -> std::expected<RunResult, std::string> {
        return RunResult(RunOutcome::completed(0, {}));
    };
    ASSERT_TRUE(in_background("g"));
    // The first run ended as failed, so a completed event can come just from this second one.
    EXPECT_TRUE(event(kExecutionCompletedEvent));
}

TEST_F(ByIdRuns, TheCommandsAnswerAsTheirFunctions) {
    dispatch::CommandSet commands;
    register_run_commands(commands);
    // Calls a command by its registered name with JSON arguments, which checks the argument names
    // and the JSON form of the answers as well as the run.
    auto run = [&](std::string_view name, const json& args) {
        return dispatch::Dispatcher::run_body(*commands.find(name), args, context());
    };
    store("m1", "Mine", {click("a")});

    auto r = run("execute_macro_by_id", {{"macroId", "m1"}});
    ASSERT_TRUE(r) << r.error().dump();
    // A run that succeeds without a value answers JSON null.
    EXPECT_EQ(*r, nullptr);
    r = run("execute_macro_by_id_no_history", {{"macroId", "m1"}});
    ASSERT_TRUE(r) << r.error().dump();
    EXPECT_EQ(history().size(), 1u);
    // A null executionId counts as no id: the call gets as far as the loader and returns its
    // error.
    r = run("execute_macro_by_id", {{"macroId", "nope"}, {"executionId", nullptr}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ordered_json(core::CommandError::from_text("Macro not found").to_json()));

    // The program's own run thread, detached: the answer comes before the end.
    r = run("execute_macro_by_id_async", {{"macroId", "m1"}});
    ASSERT_TRUE(r) << r.error().dump();
    ASSERT_TRUE(r->is_string());
    // This run is not on the joined test threads, so the test has to wait for the closing event
    // before it reads the payload or the history.
    ASSERT_TRUE(wait_for_event(kExecutionCompletedEvent));
    EXPECT_EQ(event(kExecutionCompletedEvent)->payload["executionId"], *r);
    // The row is already there when the completed event arrives, so a listener may read the
    // history on that event.
    EXPECT_EQ(history().size(), 2u);
}

}  // namespace
}  // namespace velto::engine::test
