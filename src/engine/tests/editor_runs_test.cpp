// The editor's list run through its command: tracking, events, the answer and the history.

#include <regex>

#include "dispatch/dispatcher.hpp"
#include "run_fixture.hpp"

namespace velto::engine::test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Calls the registered entry's body straight through run_body, so the reply is the return value
// and no callback is needed. Tests that call execute_macro_actions_from_editor with services()
// skip the reading of JSON arguments and pass actions directly.
class EditorRuns : public RunsTest {
protected:
    EditorRuns() { register_run_commands(commands); }

    dispatch::Reply invoke(const json& args) {
        const dispatch::Entry* e = commands.find("execute_macro_actions_from_editor");
        // ASSERT macros cannot be used in a function that returns a value, so a missing entry is
        // thrown; the test then fails instead of dereferencing null.
        if (e == nullptr) throw std::runtime_error("no entry");
        return dispatch::Dispatcher::run_body(*e, args, context());
    }

    // Builds the form in which the command reads an action. The key styles are mixed, action_type
    // beside isEnabled, and must stay so. An unset repeat_count is left out, not sent as null.
    static json one(const MacroAction& a) {
        json j{{"id", a.id}, {"action_type", a.action_type}, {"parameters", a.parameters}, {"isEnabled", a.is_enabled}};
        if (a.repeat_count) j["repeat_count"] = *a.repeat_count;
        return j;
    }
    static json sent(std::vector<MacroAction> list) {
        // Starting from an array makes an empty list come out as [], where a default json value
        // would be null.
        json out = json::array();
        for (const auto& a : list) out.push_back(one(a));
        return out;
    }

    dispatch::CommandSet commands;
};

// The shape of a random (version 4) UUID in lower case: the third group starts with 4 and the
// fourth with 8, 9, a or b.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Tracking hangs on the macro id. Without one the actions still run and send their own events, but
// there is no run event, nothing is left registered and no history row is written.
TEST_F(EditorRuns, WithoutAMacroIdOnlyTheActionEventsAreSent) {
    auto r = invoke({{"actions", sent({click("a"), click("b")})}});
    ASSERT_TRUE(r) << r.error().dump();
    EXPECT_EQ(*r, nullptr);
    EXPECT_EQ(arms.calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(run_events().empty());
    EXPECT_EQ(fixture.app.events().size(), 4u);  // start a, start b, end a, end b
    EXPECT_TRUE(fixture.executions.list().empty());
    EXPECT_TRUE(history().empty());
}

TEST_F(EditorRuns, ATrackedRunIsAnnouncedRegisteredEndedAndRecorded) {
    bool registered_during_run = false;
    // The script for b executes while the run is in progress, which makes it the place to look at
    // the register. The same list has to be empty again once the command has answered.
    arms.script["b"] = [this, &registered_during_run](const MacroAction&, RunContext&) -> ActionResult {
        registered_during_run = fixture.executions.list().size() == 1;
        return core::CommandResponse::make_success(core::ActionType::MouseClick, "b");
    };
    auto disabled = click("off");
    disabled.is_enabled = false;
    // Three list entries, one of them disabled. With a run twice and b once, the number of
    // executions is three as well.
    auto r = invoke({{"actions", sent({click("a", 2), disabled, click("b")})}, {"macroId", "m1"}, {"macroName", "Mine"}});
    ASSERT_TRUE(r) << r.error().dump();
    EXPECT_EQ(*r, nullptr);
    EXPECT_TRUE(registered_during_run);
    EXPECT_TRUE(fixture.executions.list().empty());

    const auto events = fixture.app.events();
    // Guards front() and back() below, which are undefined on an empty vector.
    ASSERT_GE(events.size(), 2u);
    const auto& started = events.front();
    EXPECT_EQ(started.event, kExecutionStartedEvent);
    EXPECT_EQ(keys(started.payload),
              (std::vector<std::string>{"executionId", "macroId", "macroName", "totalActions", "startedAt"}));
    const std::string id = started.payload["executionId"];
    EXPECT_TRUE(std::regex_match(id, kUuid)) << id;
    EXPECT_EQ(started.payload["macroId"], "m1");
    EXPECT_EQ(started.payload["macroName"], "Mine");
    EXPECT_EQ(started.payload["totalActions"], 3);  // the disabled action counted
    EXPECT_TRUE(started.payload["startedAt"].is_number_integer());
    const auto& ended = events.back();
    EXPECT_EQ(ended.event, kExecutionCompletedEvent);
    // Carries the same id as the started event, so a listener can pair the two.
    EXPECT_EQ(ended.payload, (ordered_json{{"executionId", id}, {"macroId", "m1"}, {"macroName", "Mine"}}));
    EXPECT_EQ(run_events(),
              (std::vector<std::string>{std::string(kExecutionStartedEvent), std::string(kExecutionCompletedEvent)}));

    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].task_id, "editor_m1");
    EXPECT_EQ(rows[0].task_name, "Editor run: Mine");
    EXPECT_EQ(rows[0].macro_file_path, "macro_id:m1");
    EXPECT_EQ(rows[0].macro_name, "Mine");
    EXPECT_TRUE(rows[0].success);
    EXPECT_EQ(rows[0].execution_count, 3);
    EXPECT_EQ(rows[0].successful_action_count, 3);
    EXPECT_EQ(rows[0].failed_action_index, std::nullopt);
    EXPECT_EQ(rows[0].error_message, std::nullopt);
    const auto step_rows = steps();
    // Two rows from three executions: the repeats of a share one row and the disabled action gets
    // none. It leaves no gap in step_index either, so b has index 1 although it is third in the
    // list.
    ASSERT_EQ(step_rows.size(), 2u);
    for (std::size_t i = 0; i < step_rows.size(); ++i) {
        // Steps are tied to the history row by that row's own id.
        EXPECT_EQ(step_rows[i].execution_id, rows[0].id);
        EXPECT_EQ(step_rows[i].step_index, static_cast<std::int64_t>(i));
        EXPECT_EQ(step_rows[i].status, "passed");
        EXPECT_EQ(step_rows[i].edge_id, std::nullopt);
    }
    EXPECT_EQ(step_rows[0].node_id, "a");
    EXPECT_EQ(step_rows[1].node_id, "b");
}

// The id alone is enough for the run events, while the history needs the name too. A missing name
// goes out as an empty string, not as null and not as an absent key.
TEST_F(EditorRuns, AMacroIdWithoutANameIsTrackedButNotRecorded) {
    auto r = invoke({{"actions", sent({click("a")})}, {"macroId", "m1"}});
    ASSERT_TRUE(r) << r.error().dump();
    ASSERT_TRUE(event(kExecutionStartedEvent));
    EXPECT_EQ(event(kExecutionStartedEvent)->payload["macroName"], "");
    EXPECT_EQ(event(kExecutionCompletedEvent)->payload["macroName"], "");
    EXPECT_TRUE(history().empty());
}

TEST_F(EditorRuns, AFailingFirstActionFailsTheRunWithItsText) {
    arms.script["a"] = [](const MacroAction&, RunContext&) { return fails_with("Mouse move failed"); };
    auto r = invoke({{"actions", sent({click("a"), click("b")})}, {"macroId", "m1"}, {"macroName", "Mine"}});
    ASSERT_FALSE(r);
    const std::string text = "System Error: Failed to initialize input system: Mouse move failed";
    // Taken from an equal error instead of being written out, so the test keeps holding if that
    // error is classified differently, as long as the reply and the history agree with it.
    const std::string category(core::category_name(core::AppError::input_init("Mouse move failed").category()));
    EXPECT_EQ(r.error(), (ordered_json{{"category", category}, {"message", text}}));
    // The run ends at the first failure, so b is never called.
    EXPECT_EQ(arms.calls, std::vector<std::string>{"a"});

    auto failed = event(kExecutionFailedEvent);
    ASSERT_TRUE(failed);
    EXPECT_EQ(keys(failed->payload), (std::vector<std::string>{"executionId", "macroId", "macroName", "error"}));
    EXPECT_EQ(failed->payload["error"], text);
    EXPECT_FALSE(event(kExecutionCompletedEvent));
    EXPECT_TRUE(fixture.executions.list().empty());

    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].success);
    EXPECT_EQ(rows[0].error_message, text);
    EXPECT_EQ(rows[0].failed_action_id, "a");
    // The failing action is identified by its id only; the index stays empty even on a failed run.
    EXPECT_EQ(rows[0].failed_action_index, std::nullopt);
    EXPECT_EQ(rows[0].error_category, category);
    const auto step_rows = steps();
    // Only actions that were reached leave a step row, so the failed a has one and b has none.
    ASSERT_EQ(step_rows.size(), 1u);
    EXPECT_EQ(step_rows[0].status, "failed");
    EXPECT_EQ(step_rows[0].error_message, text);
}

TEST_F(EditorRuns, TheMacroIdIsSeededIntoEveryMacroReference) {
    // The editor's own macro called from its list is recursion, refused before any load.
    auto r = invoke({{"actions", sent({call("c", "m1")})}, {"macroId", "m1"}, {"macroName", "Mine"}});
    ASSERT_FALSE(r);
    // The seeded id is the first link of the chain, so a single call to m1 is already enough to
    // give "m1 -> m1".
    EXPECT_EQ(r.error()["message"],
              "System Error: Failed to initialize input system: Recursive macro call blocked: m1 -> m1");
    // Without a macro id nothing is seeded: the call goes on to load its target.
    auto untracked = invoke({{"actions", sent({call("c", "m1")})}});
    ASSERT_FALSE(untracked);
    // "Macro not found" can only come from trying to load the target, which shows that the
    // recursion check had nothing to match.
    EXPECT_EQ(untracked.error()["message"],
              "System Error: Failed to initialize input system: Unable to load referenced macro 'm1': Macro not found");
}

TEST_F(EditorRuns, AStopDuringAWaitEndsTheRunAsStoppedAndAnswersNull) {
    // The stop is raised from inside the wait, after a has run and before b is reached.
    on_sleep = [this](std::uint64_t) { stop_registered(); };
    auto r = execute_macro_actions_from_editor(services(), {click("a"), wait_ms("w", 60000), click("b")}, std::string("m1"),
                                               std::string("Mine"));
    // A stop is not an error for the caller: the command answers successfully. The history still
    // records the run as unsuccessful, with the category "cancelled" telling it apart from a real
    // failure.
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(arms.calls, std::vector<std::string>{"a"});
    EXPECT_EQ(run_events(),
              (std::vector<std::string>{std::string(kExecutionStartedEvent), std::string(kExecutionStoppedEvent)}));
    EXPECT_EQ(keys(event(kExecutionStoppedEvent)->payload),
              (std::vector<std::string>{"executionId", "macroId", "macroName"}));
    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].success);
    EXPECT_EQ(rows[0].error_category, "cancelled");
    EXPECT_EQ(rows[0].error_message, "Execution stopped by user");
}

TEST_F(EditorRuns, ARunThreadThatCannotStartOrBreaksClosesTheRunAsFailed) {
    // Exactly one switch is set in each case, and each has its own answer. The first two go
    // through an input_init error, while the last is built directly as a SystemError with its own
    // message.
    struct Case {
        bool refuse, throw_after, throw_before;
        core::CommandError answer;
    };
    const std::string spawn = std::string("Failed to spawn macro execution thread: ") + TestThreads::kRefusal;
    const Case cases[] = {
        {true, false, false, core::CommandError::from_app_error(core::AppError::input_init(spawn))},
        {false, true, false,
         core::CommandError::from_app_error(core::AppError::input_init("Macro execution thread panicked"))},
        {false, false, true,
         core::CommandError(core::ErrorCategory::SystemError, "Macro execution task failed: the pool broke")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.message);
        // Events pile up across the cases, so each case reads only those from this position on.
        // Without it, the checks would also see the events of the cases before.
        const std::size_t from = fixture.app.events().size();
        // All three switches are written on each pass, so none stays set from the case before.
        threads.refuse = c.refuse;
        threads.throw_after = c.throw_after;
        threads.throw_before = c.throw_before;
        auto r = execute_macro_actions_from_editor(services(), {click("a")}, std::string("m1"), std::string("Mine"));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.answer);
        EXPECT_EQ(run_events(from),
                  (std::vector<std::string>{std::string(kExecutionStartedEvent), std::string(kExecutionFailedEvent)}));
        // The failed event and the command's answer must carry the same text.
        EXPECT_EQ(event(kExecutionFailedEvent, from)->payload["error"], c.answer.message);
        EXPECT_TRUE(fixture.executions.list().empty());
    }
    // No row is written for any of these runs, although each has both an id and a name. That
    // differs from a run whose action fails, which is recorded.
    EXPECT_TRUE(history().empty());
}

TEST_F(EditorRuns, ActionsNoArmCanRunFailTheRunWithTheirOwnText) {
    struct Case {
        MacroAction action;
        std::string details;
    };
    // teleport belongs to no arm. left_click belongs to one, but nothing is attached to it in this
    // catalogue, so the text differs.
    const Case cases[] = {
        {make_action("t", "teleport"), "Unsupported action type: teleport"},
        {make_action("p", "left_click"), "left_click is not available yet"},
    };
    // The program's catalogue before the action families attach their arms.
    dispatch::CommandContext bare{fixture.app,       fixture.executions,     fixture.pending_launch,
                                  fixture.shortcuts, fixture.pending_update, fixture.platform.platform,
                                  fixture.catalogue, fixture.database};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        const dispatch::Entry* e = commands.find("execute_macro_actions_from_editor");
        // The body is run with the bare context in place of context(), because that is where the
        // catalogue comes from.
        auto r = dispatch::Dispatcher::run_body(*e, {{"actions", sent({c.action})}, {"macroId", "m1"}}, bare);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(),
                  ordered_json(core::CommandError::from_app_error(core::AppError::input_init(c.details)).to_json()));
    }
}

TEST_F(EditorRuns, AnArmThatThrowsFailsItsRunAndTheNextRunGoesOn) {
    arms.script["a"] = [](const MacroAction&, RunContext&) -> ActionResult { throw std::runtime_error("arm broke"); };
    auto r = invoke({{"actions", sent({click("a")})}, {"macroId", "m1"}, {"macroName", "Mine"}});
    ASSERT_FALSE(r);
    const std::string message = r.error()["message"];
    // Only a part is searched for, since the arm's own prefix stands before the exception's text.
    EXPECT_NE(message.find("arm broke"), std::string::npos) << message;
    ASSERT_TRUE(event(kExecutionFailedEvent));
    EXPECT_EQ(event(kExecutionFailedEvent)->payload["error"], message);
    EXPECT_TRUE(fixture.executions.list().empty());

    // The same macro id is used again on purpose: a run ended by an exception must not block the
    // next one. The first run ended as failed, so the completed event can only belong to this one.
    auto again = invoke({{"actions", sent({click("b")})}, {"macroId", "m1"}, {"macroName", "Mine"}});
    EXPECT_TRUE(again) << again.error().dump();
    EXPECT_TRUE(event(kExecutionCompletedEvent));
}

TEST_F(EditorRuns, ActionsThatCannotBeReadAreRefusedBeforeAnythingRuns) {
    // Unreadable arguments are answered with a plain string naming the argument at fault, not with
    // the category and message object of a run that failed.
    struct Case {
        json args;
        std::string error;
    };
    const Case cases[] = {
        {json::object(),
         "invalid args `actions` for command `execute_macro_actions_from_editor`: command "
         "execute_macro_actions_from_editor missing required key actions"},
        {{{"actions", {{{"action_type", "left_click"}, {"parameters", json::object()}}}}, {"macroId", "m1"}},
         "invalid args `actions` for command `execute_macro_actions_from_editor`: missing field `id`"},
        {{{"actions", json::array()}, {"macroId", 5}},
         "invalid args `macroId` for command `execute_macro_actions_from_editor`: invalid type: integer `5`, expected "
         "a string"},
    };
    for (const Case& c : cases) {
        auto r = invoke(c.args);
        ASSERT_FALSE(r) << c.args.dump();
        EXPECT_EQ(r.error(), c.error);
    }
    // Two of the cases carry a macroId, yet no started event appears: the arguments are read in
    // full before a run is opened.
    EXPECT_TRUE(fixture.app.events().empty());
    EXPECT_TRUE(fixture.executions.list().empty());
}

}  // namespace
}  // namespace velto::engine::test
