// Scheduled tasks through their commands: the record's reader, the table's constraints,
// ordering, and updates and deletes that touch only what they name.

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace velto::history {
namespace {

using nlohmann::json;
using test_support::HistoryTest;

// Builds a complete record with all 25 keys, as an absolute task whose rel_ fields are null. Tests
// change single fields from here, so a refusal can be traced to the one value that differs.
// created_at also fills updated_at.
json task(const std::string& id, std::int64_t created_at = 1700000000000) {
    return {{"id", id},
            {"name", "Morning " + id},
            {"macro_file_path", "/home/u/my-macros/a.json"},
            {"macro_name", "A"},
            {"is_active", true},
            {"task_type", "absolute"},
            {"abs_time", "08:30"},
            {"abs_start_date", "2026-03-29"},
            {"abs_repeat", true},
            {"abs_repeat_value", 2},
            {"abs_repeat_unit", "hours"},
            {"abs_repeat_interval", 7200},
            {"abs_repeat_count", 3},
            {"abs_current_repetition", 3},
            {"rel_delay", nullptr},
            {"rel_repeat", nullptr},
            {"rel_repeat_interval", nullptr},
            {"rel_repeat_count", nullptr},
            {"rel_current_repetition", nullptr},
            {"last_execution", nullptr},
            {"next_execution", 1700000360000},
            {"execution_count", 0},
            {"failed_executions", 0},
            {"created_at", created_at},
            {"updated_at", created_at}};
}

// Takes the record by value, so the caller's copy keeps its fields and one base can serve several
// cases.
json with(json t, const char* key, json value) {
    t[key] = std::move(value);
    return t;
}

// The 25 values in field order, as the positional form takes them.
json positional(const json& t) {
    json a = json::array();
    // The order has to be spelled out because nlohmann::json sorts its keys by name and forgets
    // the order in which they were written. at() throws on a missing key, so an incomplete record
    // cannot yield a shifted array.
    for (const char* k : {"id",
                          "name",
                          "macro_file_path",
                          "macro_name",
                          "is_active",
                          "task_type",
                          "abs_time",
                          "abs_start_date",
                          "abs_repeat",
                          "abs_repeat_value",
                          "abs_repeat_unit",
                          "abs_repeat_interval",
                          "abs_repeat_count",
                          "abs_current_repetition",
                          "rel_delay",
                          "rel_repeat",
                          "rel_repeat_interval",
                          "rel_repeat_count",
                          "rel_current_repetition",
                          "last_execution",
                          "next_execution",
                          "execution_count",
                          "failed_executions",
                          "created_at",
                          "updated_at"})
        a.push_back(t.at(k));
    return a;
}

struct Tasks : HistoryTest {
    // The command answers with ordered JSON. Parsing its text into plain json lets records be
    // compared by key, whatever the order of the keys.
    json list() { return json::parse(ok("get_all_scheduled_tasks").dump()); }
};

TEST_F(Tasks, CreateAnswersTheIdAndTheListGivesTheRecordBackKeyForKey) {
    EXPECT_EQ(list(), json::array());
    EXPECT_EQ(ok("create_scheduled_task", {{"task", task("t1")}}), "t1");
    auto stored = ok("get_all_scheduled_tasks");
    ASSERT_EQ(stored.size(), 1u);
    // Every key present, in field order, nothing added or filled in.
    json values = json::array();
    // Walks the answer in the order the command wrote it, so comparing with the positional array
    // checks the order and number of the fields. The comparison by key at the end then checks that
    // each value sits under its own name.
    for (const auto& [k, v] : stored[0].items()) values.push_back(json::parse(v.dump()));
    EXPECT_EQ(values, positional(task("t1")));
    EXPECT_EQ(stored[0].begin().key(), "id");
    EXPECT_EQ(json::parse(stored[0].dump()), task("t1"));
}

TEST_F(Tasks, TheArrayFormOf25ValuesIsARecordAndOtherLengthsAreNot) {
    // The array carries no names, so each value is assigned by its position alone.
    json a = positional(task("arr"));
    EXPECT_EQ(ok("create_scheduled_task", {{"task", a}}), "arr");
    EXPECT_EQ(list()[0], task("arr"));

    // One value is dropped for 24 and one added for 26. The two errors differ: too few names the
    // record and the 25 it needs, too many only says that fewer were expected.
    json short_form = a;
    short_form.erase(short_form.size() - 1);
    json long_form = a;
    long_form.push_back(1);
    const std::string prefix = "invalid args `task` for command `create_scheduled_task`: ";
    EXPECT_EQ(call("create_scheduled_task", {{"task", short_form}}).error(),
              prefix + "invalid length 24, expected struct ScheduledTask with 25 elements");
    EXPECT_EQ(call("create_scheduled_task", {{"task", long_form}}).error(),
              prefix + "invalid length 26, expected fewer elements in array");
    // Only the valid array was stored; the refused ones left no row.
    EXPECT_EQ(count("scheduled_tasks"), 1);
}

TEST_F(Tasks, TheReaderRefusesWrongKindsAndMissingFieldsBeforeAnythingIsStored) {
    const std::string prefix = "invalid args `task` for command `create_scheduled_task`: ";
    struct Case {
        const char* what;
        json task;
        std::string error;
    };
    json missing_two = task("x");
    // macro_name is erased first, yet the error names name, because the reader looks for the
    // fields in their declared order and stops at the first gap.
    missing_two.erase("macro_name");
    missing_two.erase("name");
    json fraction = task("x");
    fraction["execution_count"] = 1.5;
    json too_big = task("x");
    // This is 2^63, one more than a signed 64-bit integer can hold. It is still an integer, so the
    // error speaks of an invalid value and not of an invalid type.
    too_big["created_at"] = 9223372036854775808ull;
    json text_number = task("x");
    // Strings are not converted to numbers, even when they hold nothing but digits and the field
    // is optional.
    text_number["rel_delay"] = "60";
    const std::vector<Case> cases = {
        {"1 for a flag", with(task("x"), "is_active", 1), "invalid type: integer `1`, expected a boolean"},
        {"optional flag as 0", with(task("x"), "abs_repeat", 0), "invalid type: integer `0`, expected a boolean"},
        {"first missing field in field order", missing_two, "missing field `name`"},
        {"null where required", with(task("x"), "execution_count", nullptr), "invalid type: null, expected i64"},
        {"a fraction", fraction, "invalid type: floating point `1.5`, expected i64"},
        {"beyond 64 bits", too_big, "invalid value: integer `9223372036854775808`, expected i64"},
        {"digits in a string", text_number, "invalid type: string \"60\", expected i64"},
        {"a text", "t1", "invalid type: string \"t1\", expected struct ScheduledTask"},
        {"null", nullptr, "invalid type: null, expected struct ScheduledTask"},
    };
    for (const Case& c : cases) {
        auto r = call("create_scheduled_task", {{"task", c.task}});
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error(), prefix + c.error) << c.what;
        // An update must refuse the same records. Only the failure is checked, since the expected
        // prefix names the create command.
        auto u = call("update_scheduled_task", {{"task", c.task}});
        ASSERT_FALSE(u) << c.what;
    }
    // Leaving out the task argument is a different error from passing null, which reaches the
    // record's reader and is refused there as a wrong type.
    EXPECT_EQ(call("create_scheduled_task", json::object()).error(),
              prefix + "command create_scheduled_task missing required key task");
    EXPECT_EQ(count("scheduled_tasks"), 0);
}

// The reader accepts these values because their JSON types are right; the refusal comes from the
// table's constraints. The error is therefore an object with a message and a category, not the
// reader's plain string.
TEST_F(Tasks, TheTableRefusesUnknownUnitsTypesAndIdsTwiceAndKeepsTheFirstRow) {
    ASSERT_TRUE(call("create_scheduled_task", {{"task", task("t1")}}));
    struct Case {
        json task;
        std::string message;
    };
    // The same id with another name: if the insert replaced the row instead of failing, the list
    // at the end would show "Changed".
    json again = task("t1");
    again["name"] = "Changed";
    const std::vector<Case> cases = {
        {with(task("t2"), "abs_repeat_unit", "weeks"),
         "CHECK constraint failed: abs_repeat_unit IN ('seconds', 'minutes', 'hours', 'days')"},
        {with(task("t3"), "task_type", "weekly"), "CHECK constraint failed: task_type IN ('absolute', 'relative')"},
        {again, "UNIQUE constraint failed: scheduled_tasks.id"},
    };
    for (const Case& c : cases) {
        auto r = call("create_scheduled_task", {{"task", c.task}});
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error()["message"], c.message);
        EXPECT_TRUE(r.error()["category"].is_string());
    }
    // An update into a refused state changes nothing either.
    auto u = call("update_scheduled_task", {{"task", with(task("t1"), "abs_repeat_unit", "weeks")}});
    ASSERT_FALSE(u);
    // One row equal to the original shows that neither the three refused inserts nor the refused
    // update left a trace.
    EXPECT_EQ(list(), json::array({task("t1")}));
}

TEST_F(Tasks, AbsentOptionalFieldsAreStoredAsNullNotAsTheColumnDefaults) {
    // Nine known fields and one unknown key. The 16 fields left out are optional, and the unknown
    // key is passed over without an error.
    json bare = {{"id", "r1"},         {"name", "Bare"},          {"macro_file_path", "m"}, {"macro_name", "M"},
                 {"is_active", false}, {"task_type", "relative"}, {"execution_count", 0},   {"created_at", 5},
                 {"updated_at", 6},    {"unknown_key", "ignored"}};
    ASSERT_TRUE(call("create_scheduled_task", {{"task", bare}}));
    // Read directly from the table to see what was stored. An insert that leaves these columns out
    // would get their defaults; the command writes explicit nulls, so "not given" stays different
    // from false or 0.
    auto row = *(*pool()->query_one("SELECT abs_repeat, rel_repeat, failed_executions FROM scheduled_tasks"));
    EXPECT_EQ(*row.opt_int64("abs_repeat"), std::nullopt);
    EXPECT_EQ(*row.opt_int64("rel_repeat"), std::nullopt);
    EXPECT_EQ(*row.opt_int64("failed_executions"), std::nullopt);
    json back = list()[0];
    // The answer again has all 25 keys, with null for the absent ones, and the unknown key has not
    // come back.
    EXPECT_EQ(back.size(), 25u);
    for (const char* k : {"abs_time", "abs_repeat", "abs_repeat_unit", "rel_delay", "rel_repeat", "last_execution",
                          "next_execution", "failed_executions"})
        EXPECT_TRUE(back[k].is_null()) << k;
    EXPECT_EQ(back["is_active"], false);
}

TEST_F(Tasks, TheListIsNewestCreatedFirst) {
    // Created as old, new, mid, so that neither the insertion order, its reverse nor sorting by id
    // gives the expected list. The first element is spelled as std::pair to give the braced list
    // its element type.
    for (auto [id, at] : {std::pair{"old", 100}, {"new", 300}, {"mid", 200}})
        ASSERT_TRUE(call("create_scheduled_task", {{"task", task(id, at)}}));
    std::vector<std::string> ids;
    for (const auto& t : list()) ids.push_back(t["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"new", "mid", "old"}));
}

TEST_F(Tasks, AnUpdateSetsEveryColumnButIdAndCreatedAt) {
    ASSERT_TRUE(call("create_scheduled_task", {{"task", task("t1", 1000)}}));
    // The update carries a different created_at on purpose, to show that the stored 1000 is kept.
    json changed = task("t1", 999999);
    changed["updated_at"] = 2000;
    changed["name"] = "Evening";
    changed["task_type"] = "relative";
    changed["rel_delay"] = 60;
    // A null in an update clears the column: "hours" is removed here and not left as it was. An
    // update is a full replacement, so a caller has to send every value it wants to keep.
    changed["abs_repeat_unit"] = nullptr;
    changed["execution_count"] = 4;
    changed["failed_executions"] = nullptr;
    // An update answers null on success, not the id as create does.
    EXPECT_EQ(ok("update_scheduled_task", {{"task", changed}}), nullptr);
    json expected = changed;
    expected["created_at"] = 1000;
    EXPECT_EQ(list(), json::array({expected}));
}

TEST_F(Tasks, UpdateAndDeleteOfAnIdWithNoRowSucceedAndChangeNothing) {
    ASSERT_TRUE(call("create_scheduled_task", {{"task", task("t1")}}));
    // Updating an unknown id is not an insert: "nobody" must not appear in the list. No matching
    // row is not an error either, so callers cannot learn from the answer whether the task
    // existed.
    EXPECT_EQ(ok("update_scheduled_task", {{"task", task("nobody")}}), nullptr);
    EXPECT_EQ(ok("delete_scheduled_task", {{"taskId", "nobody"}}), nullptr);
    EXPECT_EQ(list(), json::array({task("t1")}));
}

TEST_F(Tasks, DeletingATaskKeepsItsHistory) {
    ASSERT_TRUE(call("create_scheduled_task", {{"task", task("t1")}}));
    // The run has the macro name that task() uses, "A". Removing the task must not take the
    // history row with it.
    run("A", 10);
    EXPECT_EQ(ok("delete_scheduled_task", {{"taskId", "t1"}}), nullptr);
    EXPECT_EQ(list(), json::array());
    EXPECT_EQ(count("execution_history"), 1);
}

}  // namespace
}  // namespace velto::history
