// The run history through its commands: saving, the 1,000-row window, the filters and
// pages, the by-macro query and its limit, steps and their cascade, the last-run maps.

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "storage/util.hpp"

namespace velto::history {
namespace {

using nlohmann::json;
using test_support::HistoryTest;

// Holds the keys these tests send on every save; the optional ones are left out and read back as
// null. Callers edit the returned copy, so one test's change or erased key does not reach another.
json save_args(std::int64_t timestamp) {
    return {{"taskId", "5d1f2c3a-0000-4000-8000-000000000001"},
            {"taskName", "Morning"},
            {"macroFilePath", "m1"},
            {"macroName", "Mine"},
            {"timestamp", timestamp},
            {"success", true},
            {"executionCount", 1}};
}

// Lists are reduced to their timestamps, so one vector comparison checks which rows came back and
// in what order.
struct History : HistoryTest {
    std::vector<std::int64_t> stamps_of(const nlohmann::ordered_json& list) {
        std::vector<std::int64_t> out;
        for (const auto& r : list) out.push_back(r["timestamp"]);
        return out;
    }
    // n rows stamped 1..n, in that order.
    void fill(int n) {
        // The transaction belongs to this one connection, so the inserts must run on it too.
        // Columns the insert omits take the table's defaults. A failed ASSERT leaves only fill,
        // not the test that called it.
        auto conn = pool()->acquire();
        auto tx = storage::Transaction::begin(**conn);
        for (int i = 1; i <= n; ++i)
            ASSERT_TRUE(
                (*conn)->execute("INSERT INTO execution_history (task_id, task_name, macro_file_path, "
                                 "macro_name, timestamp) VALUES ('t', 'T', 'm', ?, ?)",
                                 {i % 2 == 0 ? "Even" : "Odd", i}));
        ASSERT_TRUE(tx->commit());
    }
    nlohmann::ordered_json filtered(const json& args) { return ok("get_filtered_execution_history", args); }
};

// Both runs carry timestamp 1000, so the time cannot order them. The first one is expected at
// index 1, which means the higher id comes first on a tie.
TEST_F(History, ASavedRunReadsBackWithAllThirteenKeysAndIncreasingIds) {
    auto first = ok("save_execution_history", save_args(1000));
    auto second = ok("save_execution_history", save_args(1000));
    ASSERT_TRUE(first.is_number_integer());
    EXPECT_GT(second.get<std::int64_t>(), first.get<std::int64_t>());
    auto list = ok("get_execution_history");
    ASSERT_EQ(list.size(), 2u);
    // Comparing the dumped text pins the key order and the explicit nulls as well as the values.
    // The id is taken from the save's answer because the database assigns it.
    EXPECT_EQ(list[1].dump(),
              R"({"id":)" + first.dump() +
                  R"(,"task_id":"5d1f2c3a-0000-4000-8000-000000000001","task_name":"Morning","macro_file_path":"m1",)"
                  R"("macro_name":"Mine","timestamp":1000,"success":true,"execution_count":1,"error_message":null,)"
                  R"("failed_action_id":null,"failed_action_index":null,"error_category":null,)"
                  R"("successful_action_count":null})");
}

TEST_F(History, AStoppedRunReadsBackAsFailedAndCancelled) {
    // save_args sets success to true, so it has to be overwritten here. Arguments go in with
    // camelCase keys and are read back under the snake_case column names.
    json args = save_args(5);
    args["success"] = false;
    args["errorMessage"] = "Stopped";
    args["errorCategory"] = "cancelled";
    args["failedActionIndex"] = 2;
    args["successfulActionCount"] = 2;
    ok("save_execution_history", args);
    auto row = ok("get_execution_history")[0];
    EXPECT_EQ(row["success"], false);
    EXPECT_EQ(row["error_category"], "cancelled");
    EXPECT_EQ(row["error_message"], "Stopped");
    EXPECT_EQ(row["failed_action_index"], 2);
    EXPECT_EQ(row["successful_action_count"], 2);
}

TEST_F(History, AFailedSaveIsTheCallersErrorAndStoresNothing) {
    // The trigger makes SQLite refuse the insert although the arguments are valid, and its RAISE
    // text must arrive unchanged as the error's message.
    ASSERT_TRUE(pool()->execute(
        "CREATE TRIGGER refuse_runs BEFORE INSERT ON execution_history BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    auto r = call("save_execution_history", save_args(5));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error()["message"], "disk is full");
    EXPECT_TRUE(r.error()["category"].is_string());
    EXPECT_EQ(count("execution_history"), 0);

    // The trigger is still in place, yet the error names the absent key: arguments are checked
    // before the insert. This error is a plain string, unlike the object with message and category
    // above.
    json missing = save_args(5);
    missing.erase("success");
    EXPECT_EQ(call("save_execution_history", missing).error(),
              "invalid args `success` for command `save_execution_history`: command save_execution_history missing "
              "required key success");
}

TEST_F(History, OnlyTheNewestThousandRowsAreEverRead) {
    // Stamps 1 to 1500 overfill the window by 500, so the rows read are 1500 down to 501.
    fill(1500);
    auto newest = ok("get_execution_history");
    ASSERT_EQ(newest.size(), 1000u);
    EXPECT_EQ(newest[0]["timestamp"], 1500);
    EXPECT_EQ(newest[999]["timestamp"], 501);
    // No filter reaches below the window: the oldest row filtered back is still 501.
    auto odd = filtered({{"macroNameFilter", "odd"}, {"limit", 5000}});
    // The window 501 to 1500 holds 500 odd stamps. The limit of 5000 keeps the page from cutting
    // them, since the default would stop at 50.
    ASSERT_EQ(odd.size(), 500u);
    EXPECT_EQ(odd.back()["timestamp"], 501);
}

TEST_F(History, FiltersAndPages) {
    // The command reads the clock again, slightly later than this. The ages stay a day or more
    // away from the 5 and 7 day cutoffs, so that delay cannot change a result.
    const std::int64_t now = storage::now_ms();
    const std::int64_t day = 86'400'000;
    // Rows are inserted with ages of 3, 1, 10 and 2 days, so a correct answer has to be sorted by
    // timestamp and not by id.
    run("My Test Macro", now - 3 * day, true);
    run("Other", now - 1 * day, false);
    run("TEST", now - 10 * day, true);
    run("Stopped one", now - 2 * day, false, "cancelled");

    struct Case {
        json args;
        std::vector<std::int64_t> stamps;
    };
    // Sorted newest first, the ages are 1, 2, 3 and 10 days. Offset 3 with limit 2 therefore
    // leaves only the 10-day row. The name "test" matches both "My Test Macro" and "TEST", and
    // adding a 7-day limit drops the second. A null argument counts as absent, while a limit of 0
    // is a real limit and gives an empty page.
    const std::vector<Case> cases = {
        {json::object(), {now - day, now - 2 * day, now - 3 * day, now - 10 * day}},
        {{{"days", 5}}, {now - day, now - 2 * day, now - 3 * day}},
        {{{"days", 0}}, {}},
        {{{"successFilter", true}}, {now - 3 * day, now - 10 * day}},
        {{{"successFilter", false}, {"days", nullptr}}, {now - day, now - 2 * day}},
        {{{"macroNameFilter", "test"}}, {now - 3 * day, now - 10 * day}},
        {{{"macroNameFilter", ""}}, {now - day, now - 2 * day, now - 3 * day, now - 10 * day}},
        {{{"macroNameFilter", "TEST"}, {"successFilter", true}, {"days", 7}}, {now - 3 * day}},
        {{{"limit", 2}}, {now - day, now - 2 * day}},
        {{{"limit", 2}, {"offset", 3}}, {now - 10 * day}},
        {{{"offset", 4}}, {}},
        {{{"offset", 40}}, {}},
        {{{"limit", 0}}, {}},
        // Negative counts read as none: no rows skipped, no rows taken.
        {{{"offset", -3}, {"limit", 1}}, {now - day}},
        {{{"limit", -1}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(stamps_of(filtered(c.args)), c.stamps) << c.args.dump();

    // A number sent as a string is refused with the argument's name, not converted.
    EXPECT_EQ(call("get_filtered_execution_history", {{"days", "5"}}).error(),
              "invalid args `days` for command `get_filtered_execution_history`: invalid type: string \"5\", expected "
              "i32");
}

TEST_F(History, WithoutALimitAPageHoldsFifty) {
    // Ten rows more than the default page, so the cut shows: the page runs from 60 down to 11.
    fill(60);
    auto page = filtered(json::object());
    ASSERT_EQ(page.size(), 50u);
    EXPECT_EQ(page[0]["timestamp"], 60);
}

TEST_F(History, TheRunsOfOneMacroAreItsBackgroundAndEditorRowsWithinTheLimitClamp) {
    // The query matches the stored path reference, not the macro name. The row at 50 is also
    // called "Mine" but has no "macro_id:" prefix, so it must stay out, as must the newer row of
    // m2.
    for (int i = 0; i < 3; ++i) run("Mine", 10 + i, true, std::nullopt, "macro_id:m1");
    run("Mine", 50, true, std::nullopt, "m1");  // a scheduler row: the bare id
    run("Theirs", 60, true, std::nullopt, "macro_id:m2");
    struct Case {
        json limit;
        std::vector<std::int64_t> stamps;
    };
    // Limits 0 and -5 are raised to 1 and return just the newest row, 12. A limit of 5000 is
    // lowered to 1000, which still covers all three rows, as does null.
    const std::vector<Case> cases = {
        {nullptr, {12, 11, 10}}, {2, {12, 11}}, {0, {12}}, {-5, {12}}, {5000, {12, 11, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stamps_of(ok("get_macro_execution_history", {{"macroId", "m1"}, {"limit", c.limit}})), c.stamps)
            << c.limit.dump();
    EXPECT_EQ(ok("get_macro_execution_history", {{"macroId", "nobody"}}), nlohmann::ordered_json::array());
}

TEST_F(History, TheMacroLimitIsCutToAThousand) {
    auto conn = pool()->acquire();
    auto tx = storage::Transaction::begin(**conn);
    // One row more than the cap, so a limit that went through uncut would return 1001.
    for (int i = 0; i < 1001; ++i)
        ASSERT_TRUE(
            (*conn)->execute("INSERT INTO execution_history (task_id, task_name, macro_file_path, macro_name, "
                             "timestamp) VALUES ('t', 'T', 'macro_id:m1', 'Mine', ?)",
                             {i}));
    ASSERT_TRUE(tx->commit());
    EXPECT_EQ(ok("get_macro_execution_history", {{"macroId", "m1"}, {"limit", 5000}}).size(), 1000u);
}

TEST_F(History, StepsComeBackInStepOrderAndGoWithTheirRun) {
    // Two runs are needed so that deleting one can be seen to leave the other's steps alone.
    const std::int64_t id = run("Mine", 1);
    const std::int64_t other = run("Mine", 2);
    // The list position becomes step_index, so "a" is stored as 0 and "b" as 1. The optional edge
    // and error text are given once each, to cover both the filled and the null form.
    ASSERT_TRUE(save_execution_steps(database, id,
                                     {{"a", "passed", std::string("e1"), std::nullopt, 100},
                                      {"b", "failed", std::nullopt, std::string("Window not found"), 105}}));
    ASSERT_TRUE(save_execution_steps(database, other, {{"z", "passed", std::nullopt, std::nullopt, 3}}));
    auto steps = ok("get_execution_steps", {{"executionId", id}});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].dump(), R"({"id":)" + steps[0]["id"].dump() + R"(,"execution_id":)" + std::to_string(id) +
                                   R"(,"step_index":0,"node_id":"a","edge_id":"e1","status":"passed",)"
                                   R"("error_message":null,"timestamp":100})");
    EXPECT_EQ(steps[1]["step_index"], 1);
    EXPECT_EQ(steps[1]["error_message"], "Window not found");
    EXPECT_EQ(ok("get_execution_steps", {{"executionId", 999}}), nlohmann::ordered_json::array());

    // A command with no result answers JSON null, so null here means success.
    EXPECT_EQ(ok("delete_execution_entry", {{"id", id}}), nullptr);
    EXPECT_EQ(ok("get_execution_steps", {{"executionId", id}}), nlohmann::ordered_json::array());
    EXPECT_EQ(ok("get_execution_steps", {{"executionId", other}}).size(), 1u);
    // Deleted twice, or never there: still a success.
    EXPECT_EQ(ok("delete_execution_entry", {{"id", id}}), nullptr);
    EXPECT_EQ(count("execution_history"), 1);
}

TEST_F(History, TheLastRunMapsHoldTheNewestTimePerTaskAndPerMacro) {
    // With no rows the answer is an empty object, not null or an error.
    EXPECT_EQ(ok("get_last_execution_by_macro"), nlohmann::ordered_json::object());
    run("Mine", 5);
    run("Mine", 9);
    run("Theirs", 7);
    auto conn = pool()->acquire();
    // The run helper writes task_id "t" for every row, so a second task has to be made by editing
    // the table. Task "t" then keeps 5 and 9, of which 9 is the newest.
    ASSERT_TRUE((*conn)->execute("UPDATE execution_history SET task_id = 'other' WHERE macro_name = 'Theirs'"));
    // Parsing the dump into plain json drops the key order, which ordered_json would include in
    // the comparison.
    EXPECT_EQ(json::parse(ok("get_last_execution_by_macro").dump()), json({{"Mine", 9}, {"Theirs", 7}}));
    EXPECT_EQ(json::parse(ok("get_last_execution_by_task_id").dump()), json({{"t", 9}, {"other", 7}}));
}

TEST_F(History, ARowThatCannotBeReadAsItsTypesIsAnErrorNotAGuess) {
    run("Mine", 5);
    auto conn = pool()->acquire();
    // SQLite keeps text that is no number as text even in an integer column, so the update
    // succeeds and the trouble appears on reading. The whole read must fail with the column's
    // name, not skip the row or return 0.
    ASSERT_TRUE((*conn)->execute("UPDATE execution_history SET timestamp = 'soon'"));
    auto r = call("get_execution_history");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error()["message"].get<std::string>().find("timestamp"), std::string::npos) << r.error().dump();
}

}  // namespace
}  // namespace velto::history
