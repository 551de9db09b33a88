// Opening and closing tracked runs.

#include "run_fixture.hpp"

namespace velto::engine::test {
namespace {

using nlohmann::ordered_json;

using Tracking = RunsTest;

// The end call is given an error text as well as the empty optional, so the test would notice if
// the missing run were reported as a failure instead of being passed over.
TEST_F(Tracking, WithoutAMacroIdNothingIsRegisteredOrSent) {
    auto tracked = begin_tracked_execution(fixture.app, fixture.executions, std::nullopt, std::string("Mine"), 3);
    EXPECT_FALSE(tracked);
    end_tracked_execution(fixture.app, tracked, std::nullopt, std::string("Mine"), false, std::string("x"));
    EXPECT_TRUE(fixture.executions.list().empty());
    EXPECT_TRUE(fixture.app.events().empty());
}

TEST_F(Tracking, TheEndEventFollowsTheRemovalAndStoppedWinsOverAnError) {
    struct Case {
        bool stopped;
        std::optional<std::string> error;
        std::string_view event;
        std::vector<std::string> keys;
    };
    const std::vector<std::string> three = {"executionId", "macroId", "macroName"};
    // The first row is the decisive one: a run that was stopped and also has an error must send
    // the stopped event with three keys, the error left out.
    const Case cases[] = {
        {true, std::string("boom"), kExecutionStoppedEvent, three},
        {true, std::nullopt, kExecutionStoppedEvent, three},
        {false, std::string("boom"), kExecutionFailedEvent, {"executionId", "macroId", "macroName", "error"}},
        {false, std::nullopt, kExecutionCompletedEvent, three},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event));
        // Events pile up in the fixture over all four cases, so each case notes where its own pair
        // begins: the first reads indexes 0 and 1, the second 2 and 3.
        const std::size_t from = fixture.app.events().size();
        auto tracked = begin_tracked_execution(fixture.app, fixture.executions, std::string("m1"), std::nullopt, 0);
        ASSERT_TRUE(tracked);
        ASSERT_EQ(fixture.executions.list().size(), 1u);
        // A stop request goes through the registry by id, so the flag found there must match the
        // one the run holds.
        EXPECT_EQ(fixture.executions.cancel_flag(tracked->execution_id), tracked->cancel_flag);
        end_tracked_execution(fixture.app, tracked, std::string("m1"), std::nullopt, c.stopped, c.error);
        EXPECT_TRUE(fixture.executions.list().empty());
        const auto events = fixture.app.events();
        // A fatal check, because the lines below index both events.
        ASSERT_EQ(events.size(), from + 2);
        EXPECT_EQ(events[from].event, kExecutionStartedEvent);
        EXPECT_EQ(events[from + 1].event, c.event);
        // The lists are compared in order, so a moved key fails as well as a missing or extra one.
        EXPECT_EQ(keys(events[from + 1].payload), c.keys);
        EXPECT_EQ(events[from + 1].payload["macroName"], "");
        if (c.keys.size() == 4) {
            EXPECT_EQ(events[from + 1].payload["error"], *c.error);
        }
    }
}

TEST_F(Tracking, AnEventTheShellCannotTakeChangesNothing) {
    fixture.app.set_fail_emit(true);
    auto tracked = begin_tracked_execution(fixture.app, fixture.executions, std::string("m1"), std::string("Mine"), 1);
    ASSERT_TRUE(tracked);
    EXPECT_EQ(fixture.executions.list().size(), 1u);
    end_tracked_execution(fixture.app, tracked, std::string("m1"), std::string("Mine"), false, std::nullopt);
    EXPECT_TRUE(fixture.executions.list().empty());
}

}  // namespace
}  // namespace velto::engine::test
