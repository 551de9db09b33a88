/*
 * Checks the import of older scheduler data, handed over as two JSON texts: a state with tasks and
 * a list of run records. The Import tests send both through the migrate_scheduler_data command,
 * compare the line-by-line log it answers, and then look at the stored rows. Tasks fail one at a
 * time when the database refuses them, but a state that cannot be parsed stores no task, and the
 * records are imported either way. The last test calls the two parsers directly, without a
 * database, to pin what they reject.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "history/scheduler_import.hpp"

namespace velto::history {
namespace {

using nlohmann::json;
using test_support::HistoryTest;

// Builds a complete task whose macro path and name derive from its own name: "Morning" gives
// "Morning.vtq" and "Morning macro". The type is not checked here, so a test can pass one the
// table refuses.
json task(const std::string& id, const std::string& name, const std::string& type = "absolute") {
    return {{"id", id},
            {"name", name},
            {"macroFilePath", name + ".vtq"},
            {"macroName", name + " macro"},
            {"isActive", true},
            {"taskType", type},
            {"absoluteSchedule",
             {{"time", "08:30"},
              {"startDate", "2025-01-02"},
              {"repeat", true},
              {"repeatValue", 2},
              {"repeatUnit", "hours"},
              {"repeatInterval", nullptr}}},
            {"relativeSchedule", nullptr},
            {"lastExecution", 1700000000000},
            {"executionCount", 3},
            {"createdAt", 1690000000000},
            {"updatedAt", 1690000000001}};
}


// Both helpers hide the fixture's functions of the same names: run here performs an import and
// returns its log. Import problems are reported inside that log, so the call itself is expected to
// succeed even for unreadable input.
struct Import : HistoryTest {
    std::string run(const std::string& state, const std::string& history) {
        auto r = call("migrate_scheduler_data", {{"legacySchedulerState", state}, {"legacyExecutionHistory", history}});
        EXPECT_TRUE(r) << r.error();
        return r ? r->get<std::string>() : "";
    }
    std::int64_t count(const char* table) {
        return *(*pool()->query_one(std::string("SELECT COUNT(*) FROM ") + table))->int64(0);
    }
};

TEST_F(Import, EmptyTextsImportNothing) {
    EXPECT_EQ(run("", ""), "No legacy scheduler state found\nNo legacy execution history found");
    // Well-formed but empty lists are a case of their own: they are counted as 0, and the history
    // still reports its completion.
    EXPECT_EQ(
        run(R"({"tasks": [], "isRunning": false})", "[]"),
        "Found 0 legacy tasks to migrate\nFound 0 legacy execution records to migrate\nExecution history migration completed");
    EXPECT_EQ(count("scheduled_tasks"), 0);
    EXPECT_EQ(count("execution_history"), 0);
}

TEST_F(Import, TasksAndRecordsAreStoredWithTheirNames) {
    // The table's CHECK refuses the type "weekly". Placing that task between two good ones shows
    // that its failure is logged and the loop goes on to "Evening".
    json state = {{"tasks", {task("t1", "Morning"), task("t2", "Odd", "weekly"), task("t3", "Evening", "relative")}},
                  {"isRunning", true}};
    state["tasks"][2]["absoluteSchedule"] = nullptr;
    state["tasks"][2]["relativeSchedule"] = {{"delay", 60}, {"repeat", false}, {"repeatCount", 4}};
    state["tasks"][2].erase("lastExecution");
    // A record holds only a task id, so its names are looked up among the state's tasks. "t1"
    // finds "Morning", while "gone" finds nothing and gets the fallback names checked below.
    json history = json::array({{{"timestamp", 5}, {"count", 2}, {"success", true}, {"taskId", "t1"}},
                                {{"timestamp", 6}, {"count", 1}, {"success", false}, {"taskId", "gone"}}});
    std::string log = run(state.dump(), history.dump());
    EXPECT_EQ(log,
              "Found 3 legacy tasks to migrate\n"
              "Migrated task: Morning\n"
              "Failed to migrate task Odd: CHECK constraint failed: task_type IN ('absolute', 'relative')\n"
              "Migrated task: Evening\n"
              "Found 2 legacy execution records to migrate\n"
              "Execution history migration completed");

    auto tasks = get_all_scheduled_tasks(database);
    ASSERT_EQ(tasks->size(), 2u);
    // Both tasks have the same createdAt, so the newest-first order does not say which comes
    // first; they are picked by id.
    const auto& morning = (*tasks)[0].id == "t1" ? (*tasks)[0] : (*tasks)[1];
    const auto& evening = (*tasks)[0].id == "t3" ? (*tasks)[0] : (*tasks)[1];
    EXPECT_EQ(morning.abs_time, "08:30");
    EXPECT_EQ(morning.abs_repeat, true);
    EXPECT_EQ(morning.abs_repeat_unit, "hours");
    EXPECT_FALSE(morning.abs_repeat_interval);
    EXPECT_FALSE(morning.rel_delay);
    EXPECT_EQ(morning.last_execution, 1700000000000);
    EXPECT_EQ(morning.execution_count, 3);
    EXPECT_EQ(morning.created_at, 1690000000000);
    EXPECT_FALSE(evening.abs_time);
    // A null schedule leaves its columns empty, so abs_repeat has no value here, whereas
    // rel_repeat below holds a real false.
    EXPECT_FALSE(evening.abs_repeat);
    EXPECT_EQ(evening.rel_delay, 60);
    EXPECT_EQ(evening.rel_repeat, false);
    EXPECT_EQ(evening.rel_repeat_count, 4);
    EXPECT_FALSE(evening.last_execution);

    // Ids grow with each insert, so ordering by id gives the rows in the order of the records.
    auto rows = pool()->query("SELECT * FROM execution_history ORDER BY id");
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(*(*rows)[0].text("task_name"), "Morning");
    EXPECT_EQ(*(*rows)[0].text("macro_file_path"), "Morning.vtq");
    EXPECT_EQ(*(*rows)[0].text("macro_name"), "Morning macro");
    EXPECT_EQ(*(*rows)[0].int64("execution_count"), 2);
    EXPECT_EQ(*(*rows)[1].text("task_name"), "Legacy Task");
    EXPECT_EQ(*(*rows)[1].text("macro_file_path"), "unknown.vtq");
    EXPECT_EQ(*(*rows)[1].text("macro_name"), "unknown");
    EXPECT_FALSE(*(*rows)[1].boolean("success"));
    // A failed record brings no error text, and none is made up for it.
    EXPECT_FALSE((*rows)[1].opt_text("error_message")->has_value());

    // A second call refuses every task by its id and stores the records again.
    std::string again = run(state.dump(), history.dump());
    EXPECT_NE(again.find("Failed to migrate task Morning: UNIQUE constraint failed: scheduled_tasks.id"), std::string::npos);
    EXPECT_NE(again.find("Failed to migrate task Evening: UNIQUE constraint failed: scheduled_tasks.id"), std::string::npos);
    // Records carry no id of their own to collide on, so the second call adds two more to the
    // first two.
    EXPECT_EQ(count("execution_history"), 4);
}

TEST_F(Import, UnreadableStateRejectsEveryTaskButKeepsTheHistory) {
    json broken = {{"tasks", {task("t1", "A"), task("t2", "B")}}, {"isRunning", false}};
    // Only the second task is damaged, yet the first must not be stored either: the state is
    // parsed as a whole before any task is inserted.
    broken["tasks"][1].erase("executionCount");
    std::string h = json::array({{{"timestamp", 1}, {"count", 1}, {"success", true}, {"taskId", "t1"}}}).dump();
    std::string log = run(broken.dump(), h);
    EXPECT_TRUE(log.starts_with("Failed to parse legacy scheduler state: ")) << log;
    EXPECT_NE(log.find("executionCount"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("Found 1 legacy execution records to migrate\nExecution history migration completed"));
    EXPECT_EQ(count("scheduled_tasks"), 0);
    EXPECT_EQ(count("execution_history"), 1);
}

TEST(LegacyReaders, StrictRulesRejectTheWholeText) {
    // Starts from a valid state and applies one edit, so each text built this way has a single
    // reason to be refused.
    auto with = [](const std::function<void(json&)>& edit) {
        json s = {{"tasks", {task("t1", "A")}}, {"isRunning", false}};
        edit(s);
        return s.dump();
    };
    // Each text is paired with a fragment its error must contain. Duplicate keys are written as
    // raw text because a json object cannot hold the same key twice. 9223372036854775808 is one
    // more than the largest int64. In the last entry the outer object is level 1, so 512 arrays
    // inside it reach level 513.
    const std::pair<std::string, std::string> bad[] = {
        {"  ", "parse error"},
        {R"({"tasks": [], "isRunning": false} x)", "parse error"},
        {R"({"tasks": [], "isRunning": false, "isRunning": true})", "duplicate field `isRunning`"},
        {R"({"tasks": []})", "missing field `isRunning`"},
        {with([](json& s) { s["tasks"][0]["executionCount"] = 1.5; }), "floating point"},
        {with([](json& s) { s["tasks"][0]["createdAt"] = 9223372036854775808ULL; }), "expected i64"},
        {R"({"tasks": [{"id": "a", "id": "b"}], "isRunning": false})", "duplicate field `id`"},
        {with([](json& s) { s["tasks"][0]["isActive"] = "true"; }), "expected a boolean"},
        {with([](json& s) { s["tasks"][0]["absoluteSchedule"].erase("repeatUnit"); }), "missing field `repeatUnit`"},
        {with([](json& s) { s["tasks"][0]["relativeSchedule"] = 5; }), "expected an object"},
        {"[]", "expected an object"},
        // One level past the depth limit, in a member no reader looks at.
        {R"({"tasks": [], "isRunning": false, "other": )" + std::string(512, '[') + std::string(512, ']') + "}",
         "JSON text is nested deeper than 512 levels"},
    };
    for (const auto& [text, needle] : bad) {
        auto r = scheduler_import::parse_scheduler_state(text);
        // Stops the test if a text is accepted, because r would then hold no error for the next
        // line to read.
        ASSERT_FALSE(r) << text;
        EXPECT_NE(r.error().find(needle), std::string::npos) << text << " -> " << r.error();
    }
    // Members the reader does not know are ignored, even when they hold a fraction, which a known
    // integer field would refuse.
    auto exp = scheduler_import::parse_scheduler_state(R"({"tasks": [], "isRunning": false, "other": {"x": [1, 2.5]}})");
    EXPECT_TRUE(exp) << exp.error();
    // 511 arrays plus the outer object make exactly 512 levels, the deepest text still accepted.
    auto at_limit = scheduler_import::parse_scheduler_state(R"({"tasks": [], "isRunning": false, "other": )" +
                                                            std::string(511, '[') + std::string(511, ']') + "}");
    EXPECT_TRUE(at_limit) << at_limit.error();
    auto deep_history = scheduler_import::parse_execution_history(std::string(100000, '[') + std::string(100000, ']'));
    ASSERT_FALSE(deep_history);
    EXPECT_EQ(deep_history.error(), "JSON text is nested deeper than 512 levels");
    // 1e3 equals 1000, but JSON's exponent form parses as a floating point number, so an integer
    // field refuses it.
    auto h =
        scheduler_import::parse_execution_history(R"([{"timestamp": 1e3, "count": 1, "success": true, "taskId": "t"}])");
    ASSERT_FALSE(h);
    EXPECT_NE(h.error().find("floating point"), std::string::npos) << h.error();
}

}  // namespace
}  // namespace velto::history
