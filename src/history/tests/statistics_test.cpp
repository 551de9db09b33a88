// Statistics, trends, usage, durations and the test data, over a temporary database.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "fixture.hpp"
#include "history/statistics.hpp"
#include "storage/util.hpp"

namespace velto::history {
namespace {

using nlohmann::json;
using test_support::HistoryTest;

// Timestamps in this table are milliseconds since 1970, so a day is 24 * 3600 * 1000.
constexpr std::int64_t kDay = 86'400'000;
// 2026-03-15 12:00:00 UTC.
constexpr std::int64_t kNoon = 1773576000000;

// The helpers go straight to the pool functions because those take the current time as an
// argument. With kNoon passed in, the window edges are exact and do not depend on when the test
// runs.
struct Statistics : HistoryTest {
    // A failed query is recorded without stopping the test, and the caller goes on with a default
    // struct. The streamed r.error() is evaluated only when the check fails, so it is not read
    // from a result that holds a value.
    ExecutionStats stats(std::int32_t days, std::int64_t now = kNoon) {
        auto r = get_execution_stats_with_pool(*pool(), days, now);
        EXPECT_TRUE(r) << r.error();
        return r ? *r : ExecutionStats{};
    }
    std::vector<DailyStats> trends(std::int32_t days, std::int64_t now = kNoon) {
        auto r = get_execution_trends_with_pool(*pool(), days, now);
        EXPECT_TRUE(r) << r.error();
        return r ? *r : std::vector<DailyStats>{};
    }
};

TEST_F(Statistics, AnEmptyHistoryGivesZerosNullsAndEmptyLists) {
    // Comparing the dumped text pins more than the values: the key order, the rate written as 0.0
    // rather than 0, and null for the two fields that have no answer without rows.
    EXPECT_EQ(ok("get_execution_stats").dump(),
              R"({"total_executions":0,"successful_executions":0,"failed_executions":0,"success_rate":0.0,)"
              R"("most_used_macro":null,"last_execution":null})");
    EXPECT_EQ(ok("get_execution_trends", {{"days", 7}}), nlohmann::ordered_json::array());
    EXPECT_EQ(ok("get_macro_usage_stats"), nlohmann::ordered_json::array());
    // Ids without stored steps have no entry, so the answer is an empty object and not an object
    // with zeros.
    EXPECT_EQ(ok("get_execution_durations", {{"executionIds", {1, 2}}}), nlohmann::ordered_json::object());
}

// The rate is successes over successes plus failures, and a failed run whose category is
// "cancelled" belongs to neither. In the second case six runs give 3 / (3 + 1) = 75 percent, not 3
// / 6. With nothing but stopped runs the divisor would be zero, and the rate must come out as 0.0.
// Another category, such as "timeout", is an ordinary failure.
TEST_F(Statistics, StoppedRunsCountInTheTotalButNeitherWayInTheRate) {
    struct Case {
        std::vector<std::pair<bool, std::optional<std::string>>> runs;
        std::int64_t successful, failed;
        double rate;
    };
    const std::optional<std::string> none, stopped("cancelled"), other("timeout");
    const std::vector<Case> cases = {
        {{{false, stopped}, {false, stopped}}, 0, 0, 0.0},
        {{{true, none}, {true, none}, {true, none}, {false, none}, {false, stopped}, {false, stopped}}, 3, 1, 75.0},
        {{{true, none}, {false, other}, {false, none}}, 1, 2, 100.0 / 3.0},
        {{{false, other}}, 0, 1, 0.0},
        // A success with a stray category is still a success.
        {{{true, stopped}}, 1, 0, 100.0},
    };
    for (const Case& c : cases) {
        // The cases share one database, so each has to start from an empty table or its totals
        // would include the rows of the case before.
        ASSERT_TRUE(pool()->execute("DELETE FROM execution_history"));
        for (const auto& [success, category] : c.runs) run("M", kNoon - 1000, success, category);
        const ExecutionStats s = stats(30);
        EXPECT_EQ(s.total_executions, static_cast<std::int64_t>(c.runs.size()));
        EXPECT_EQ(s.successful_executions, c.successful);
        EXPECT_EQ(s.failed_executions, c.failed);
        EXPECT_DOUBLE_EQ(s.success_rate, c.rate);
        EXPECT_GE(s.success_rate, 0.0);
        EXPECT_LE(s.success_rate, 100.0);
    }
}

// The window starts exactly days * kDay before now and includes that instant: the row at 7 days
// counts, the one at 8 days does not. Noon matters here, because a window cut at midnight would
// put the edge elsewhere.
TEST_F(Statistics, TheWindowIsRollingAndCountsRowsNotTheirExecutionCount) {
    run("Old", kNoon - 8 * kDay);
    run("Edge", kNoon - 7 * kDay);
    run("Often", kNoon - 2 * kDay, false);
    run("Often", kNoon - kDay);
    // If the column were summed, the week would report 120 runs instead of 3.
    ASSERT_TRUE(pool()->execute("UPDATE execution_history SET execution_count = 40"));
    const ExecutionStats week = stats(7);
    EXPECT_EQ(week.total_executions, 3);
    EXPECT_EQ(week.successful_executions, 2);
    EXPECT_EQ(week.failed_executions, 1);
    // "Often" wins with two rows against one for "Edge". Its failed run counts towards use as
    // well.
    EXPECT_EQ(week.most_used_macro, "Often");
    EXPECT_EQ(week.last_execution, kNoon - kDay);
    EXPECT_EQ(stats(30).total_executions, 4);
    // Zero days: only rows not earlier than the moment of the call.
    run("Now", kNoon);
    EXPECT_EQ(stats(0).total_executions, 1);
    // A negative count of days looks into the future, where nothing is: zeros, not negatives.
    const ExecutionStats ahead = stats(-3);
    // The window begins at kNoon + 3 * kDay, after the row stored at kNoon. Comparing the whole
    // struct also checks that no most used macro and no last execution are reported.
    EXPECT_EQ(ahead, ExecutionStats{});
}

TEST_F(Statistics, TrendsGroupByTheUtcDayWhateverTheLocalZone) {
    const char* saved = getenv("TZ");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // the pointer serves only to tell whether the variable was set at all.
    const std::string before = saved ? saved : "";
    setenv("TZ", "Europe/Paris", 1);
    tzset();
    // 00:30 on 10 March in Paris is 23:30 on 9 March in UTC.
    const std::int64_t half_past_midnight_paris = 1773099000000;
    run("M", half_past_midnight_paris);
    run("M", half_past_midnight_paris + 31 * 60 * 1000, false);               // 00:01 UTC on the 10th
    run("M", half_past_midnight_paris + 32 * 60 * 1000, false, "cancelled");  // 00:02 UTC on the 10th
    auto days = trends(7);
    // The zone is process-wide state, so it is put back before the first ASSERT. A failing ASSERT
    // leaves the function at once and would otherwise hand the Paris zone to later tests.
    if (saved) setenv("TZ", before.c_str(), 1);
    else unsetenv("TZ");
    tzset();

    ASSERT_EQ(days.size(), 2u);
    // Days come newest first. The 10th has two rows, no success and one failure, since the
    // cancelled run counts in the total alone. Grouping by Paris time would have put all three
    // runs on the 10th.
    EXPECT_EQ(days[0], (DailyStats{"2026-03-10", 2, 0, 1}));
    EXPECT_EQ(days[1], (DailyStats{"2026-03-09", 1, 1, 0}));
}

TEST_F(Statistics, ASevenDayTrendAtMiddayReachesEightDates) {
    // Fifteen runs, twelve hours apart, from noon on the 15th back to noon on the 8th. Each date
    // from the 9th to the 15th gets one at midnight and one at noon.
    for (int h = 0; h <= 7 * 24; h += 12) run("M", kNoon - static_cast<std::int64_t>(h) * 3'600'000);
    auto days = trends(7);
    ASSERT_EQ(days.size(), 8u);
    EXPECT_EQ(days.front().date, "2026-03-15");
    EXPECT_EQ(days.back().date, "2026-03-08");
    EXPECT_EQ(days.back().total_executions, 1);  // only the noon of the partial first day
    // Unlike the statistics command, which also works without arguments, trends has no default for
    // days.
    auto r = call("get_execution_trends", json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "invalid args `days` for command `get_execution_trends`: command get_execution_trends missing "
              "required key days");
    // 4294967296 is 2^32, which would become 0 if cut to 32 bits. It has to be refused instead of
    // silently asking for a window of zero days.
    EXPECT_EQ(call("get_execution_trends", {{"days", 4294967296}}).error(),
              "invalid args `days` for command `get_execution_trends`: invalid value: integer `4294967296`, expected "
              "i32");
}

TEST_F(Statistics, TimesBeyondTheCalendarHaveNoDayButDoNotBreakTheTrend) {
    run("M", kNoon);
    // The largest 64-bit millisecond count lies far beyond any date that can be formatted. Such a
    // row must neither add an entry without a date nor make the whole query fail.
    run("M", std::numeric_limits<std::int64_t>::max());
    auto days = trends(1);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].date, "2026-03-15");
}

TEST_F(Statistics, UsageCountsRowsPerNameOverTheWholeHistoryWithinTheLimit) {
    // Timestamps 0 to 11 are moments just after the start of 1970, so these rows show up only
    // because usage has no time window.
    for (int i = 0; i < 12; ++i) run("Name " + std::to_string(i), i);
    run("Busy", 100);
    run("Busy", 200, false);
    run("Busy", 150, false, "cancelled");
    auto top = ok("get_macro_usage_stats");
    ASSERT_EQ(top.size(), 10u);
    // Three rows, one success; the cancelled run counts as a use. The last execution is the
    // highest timestamp, 200, although the row with 150 was inserted later.
    EXPECT_EQ(top[0].dump(), R"({"macro_name":"Busy","execution_count":3,"success_count":1,"last_execution":200})");
    EXPECT_EQ(ok("get_macro_usage_stats", {{"limit", 0}}).size(), 0u);
    // A negative limit means no limit, as in SQLite's LIMIT: twelve names plus "Busy" make 13.
    // Without the argument the limit is 10.
    EXPECT_EQ(ok("get_macro_usage_stats", {{"limit", -1}}).size(), 13u);
    EXPECT_EQ(ok("get_macro_usage_stats", {{"limit", 2}}).size(), 2u);
}

TEST_F(Statistics, DurationsSpanEachRunsStepsAndLeaveOutRunsWithoutSteps) {
    const std::int64_t a = run("M", 1);
    const std::int64_t b = run("M", 2);
    const std::int64_t c = run("M", 3);
    // The duration is the last step's timestamp minus the first's: 1773576005250 - 1773576000000 =
    // 5250. How the steps ended plays no part.
    ASSERT_TRUE(save_execution_steps(database, a,
                                     {{"x", "passed", std::nullopt, std::nullopt, 1773576000000},
                                      {"y", "passed", std::nullopt, std::nullopt, 1773576002000},
                                      {"z", "failed", std::nullopt, std::string("no"), 1773576005250}}));
    ASSERT_TRUE(save_execution_steps(database, b, {{"x", "passed", std::nullopt, std::nullopt, 7}}));
    // Run c has no steps and 999 has no row, so neither gets a key, while b's single step spans 0.
    // Asking for a twice still gives one entry.
    auto d = ok("get_execution_durations", {{"executionIds", {a, b, c, a, 999}}});
    EXPECT_EQ(json::parse(d.dump()), json({{std::to_string(a), 5250}, {std::to_string(b), 0}}));
    EXPECT_EQ(ok("get_execution_durations", {{"executionIds", json::array()}}), nlohmann::ordered_json::object());
    // One element of the wrong type refuses the whole list; the valid 1 before it is not answered
    // on its own.
    EXPECT_EQ(call("get_execution_durations", {{"executionIds", {1, "2"}}}).error(),
              "invalid args `executionIds` for command `get_execution_durations`: invalid type: string \"2\", "
              "expected i64");
    // Many ids still make one statement (within the database's bound-parameter limit).
    std::vector<std::int64_t> many(20000, c);
    // The only id with steps stands last, behind 19,999 repeats of one without any, so the result
    // is right only if the whole list is used.
    many.back() = a;
    EXPECT_EQ(json::parse(ok("get_execution_durations", {{"executionIds", many}}).dump()),
              json({{std::to_string(a), 5250}}));
}

TEST_F(Statistics, TestDataAddsSixRowsPerCallAndOneTaskAndClearsThemAll) {
    // The command reads the clock itself, so the test takes the time before and after and checks
    // that the command's own time lies between them.
    const std::int64_t before = storage::now_ms();
    EXPECT_EQ(ok("insert_test_execution_data"), "Inserted 6 test execution records");
    const std::int64_t after = storage::now_ms();

    auto rows = pool()->query("SELECT * FROM execution_history ORDER BY id");
    ASSERT_EQ(rows->size(), 6u);
    // Each pair is the age in days and the execution count of one row, in insertion order, oldest
    // first.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{6, 12}, {5, 3}, {4, 40}, {3, 31}, {2, 8}, {1, 52}};
    // The last row is one day old, so adding a day gives back the time the command used. The other
    // timestamps can then be compared exactly.
    const std::int64_t now = *(*rows)[5].int64("timestamp") + kDay;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = (*rows)[i];
        EXPECT_EQ(*row.text("task_id"), "test-task-id");
        EXPECT_EQ(*row.text("task_name"), "Test Task");
        EXPECT_EQ(*row.text("macro_file_path"), "test.vtq");
        EXPECT_EQ(*row.text("macro_name"), "test");
        EXPECT_EQ(*row.int64("timestamp"), now - expected[i].first * kDay);
        EXPECT_TRUE(*row.boolean("success"));
        EXPECT_EQ(*row.int64("execution_count"), expected[i].second);
        EXPECT_EQ(*row.opt_text("error_message"), std::nullopt);
        EXPECT_EQ(*row.opt_int64("successful_action_count"), std::nullopt);
    }
    auto tasks = ok("get_all_scheduled_tasks");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]["id"], "test-task-id");
    EXPECT_EQ(tasks[0]["is_active"], false);
    EXPECT_EQ(tasks[0]["task_type"], "relative");
    EXPECT_EQ(tasks[0]["abs_repeat"], false);  // the column default, not null
    EXPECT_EQ(tasks[0]["rel_delay"], nullptr);
    EXPECT_EQ(tasks[0]["failed_executions"], 0);

    auto usage = ok("get_macro_usage_stats");
    EXPECT_EQ(usage[0]["macro_name"], "test");
    // Usage counts the six rows; adding up their execution counts would give 146.
    EXPECT_EQ(usage[0]["execution_count"], 6);
    EXPECT_EQ(usage[0]["success_count"], 6);
    auto week = ok("get_execution_stats", {{"days", 7}});
    // The oldest row is six days old, which leaves a full day of margin in the seven-day window
    // for time passing during the test.
    EXPECT_EQ(week["successful_executions"], 6);
    EXPECT_EQ(week["success_rate"], 100.0);

    // A second call adds six more rows but finds the task already there, which is why the clearing
    // below reports 12 records and 1 task.
    EXPECT_EQ(ok("insert_test_execution_data"), "Inserted 6 test execution records");
    EXPECT_EQ(count("scheduled_tasks"), 1);
    run("Mine", 5);  // a real run stays
    EXPECT_EQ(ok("clear_test_execution_data"), "Deleted 12 test execution records and 1 test task");
    // Clearing when there is nothing left is a success that reports zeros.
    EXPECT_EQ(ok("clear_test_execution_data"), "Deleted 0 test execution records and 0 test task");
    EXPECT_EQ(count("execution_history"), 1);
}

TEST_F(Statistics, ATestTaskAlreadyThereIsLeftAsItIs) {
    // The row takes the id the test data uses but differs in name and type, so an insert that
    // replaced it would show in the name.
    ASSERT_TRUE(pool()->execute(
        "INSERT INTO scheduled_tasks (id, name, macro_file_path, macro_name, is_active, task_type, created_at, "
        "updated_at) VALUES ('test-task-id', 'Mine', 'x', 'y', 1, 'absolute', 1, 1)"));
    EXPECT_EQ(ok("insert_test_execution_data"), "Inserted 6 test execution records");
    auto tasks = ok("get_all_scheduled_tasks");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]["name"], "Mine");
}

TEST_F(Statistics, AFailingStatementIsTheCommandsErrorWithTheDatabasesText) {
    // The steps table refers to the history table, so it is dropped first and no remaining table
    // points at a missing one.
    ASSERT_TRUE(pool()->execute("DROP TABLE execution_steps"));
    ASSERT_TRUE(pool()->execute("DROP TABLE execution_history"));
    for (const char* name : {"get_execution_stats", "get_macro_usage_stats", "get_execution_history",
                             "get_last_execution_by_macro", "insert_test_execution_data"}) {
        auto r = call(name);
        ASSERT_FALSE(r) << name;
        // A database failure is answered as an object with a message field, while refused
        // arguments are answered as a plain string.
        EXPECT_EQ(r.error()["message"], "no such table: execution_history") << name;
    }
    // This command is called apart from the loop because without days it would fail on its
    // arguments and never reach the database.
    auto t = call("get_execution_trends", {{"days", 3}});
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error()["message"], "no such table: execution_history");
}

}  // namespace
}  // namespace velto::history
