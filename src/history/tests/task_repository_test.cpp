// The step rows of a run and the editor's history writer.

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "history/task_repository.hpp"

namespace velto::history {
namespace {

using test_support::HistoryTest;

// Steps can be stored only under an existing run, so most tests begin with history_row and then
// read the table back through stored_steps.
struct Steps : HistoryTest {
    // Only the four text fields are set here; the rest of the row keeps the struct's defaults. A
    // failed insert is recorded and gives -1, so that the caller still has a number to go on with.
    std::int64_t history_row() {
        NewExecutionHistory row;
        row.task_id = "t";
        row.task_name = "T";
        row.macro_file_path = "m";
        row.macro_name = "M";
        auto id = save_execution_history(database, row);
        EXPECT_TRUE(id) << id.error().message;
        return id ? *id : -1;
    }
    // Flattens each row to "run index node edge status error timestamp", with "-" for a null edge
    // or error, so that one vector comparison covers the columns and the order. Example: "1 1 b -
    // passed - 11".
    std::vector<std::string> stored_steps() {
        std::vector<std::string> out;
        auto rows = pool()->query("SELECT * FROM execution_steps ORDER BY id");
        for (const auto& r : *rows) {
            out.push_back(std::to_string(*r.int64("execution_id")) + " " + std::to_string(*r.int64("step_index")) + " " +
                          *r.text("node_id") + " " + r.opt_text("edge_id")->value_or("-") + " " + *r.text("status") + " " +
                          r.opt_text("error_message")->value_or("-") + " " + std::to_string(*r.int64("timestamp")));
        }
        return out;
    }
    // A table name cannot be a bound parameter, so it is pasted into the SQL. Pass literal names
    // only.
    std::int64_t count(const char* table) {
        return *(*pool()->query_one(std::string("SELECT COUNT(*) FROM ") + table))->int64(0);
    }

    // The three steps cover the optional fields: one with an edge, one with neither, one with an
    // error message. Their differing timestamps make a swapped row visible.
    const std::vector<ExecutionStepInput> three = {
        {"a", "passed", std::string("edge-1"), std::nullopt, 10},
        {"b", "passed", std::nullopt, std::nullopt, 11},
        {"c", "failed", std::nullopt, std::string("Window not found"), 12},
    };
};

TEST_F(Steps, AreStoredInListOrderUnderTheirRun) {
    const std::int64_t id = history_row();
    // The input carries no index. The stored step_index is the position in the list, starting at
    // 0.
    ASSERT_TRUE(save_execution_steps(database, id, three));
    const std::string run = std::to_string(id);
    EXPECT_EQ(stored_steps(), (std::vector<std::string>{run + " 0 a edge-1 passed - 10", run + " 1 b - passed - 11",
                                                        run + " 2 c - failed Window not found 12"}));
    // An empty list is a success that writes nothing and does not clear the steps stored earlier.
    ASSERT_TRUE(save_execution_steps(database, id, {}));
    EXPECT_EQ(count("execution_steps"), 3);
}

TEST_F(Steps, TheFirstFailingInsertEndsTheLoopAndKeepsWhatCameBefore) {
    const std::int64_t id = history_row();
    // The trigger rejects index 1 only. Index 0 goes in before it, and index 2 would be accepted
    // if it were tried, so exactly one stored row proves both that the loop stops and that nothing
    // is rolled back.
    ASSERT_TRUE(
        pool()->execute("CREATE TRIGGER refuse_second BEFORE INSERT ON execution_steps WHEN NEW.step_index = 1 "
                        "BEGIN SELECT RAISE(ABORT, 'second step refused'); END"));
    auto r = save_execution_steps(database, id, three);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("second step refused"), std::string::npos) << r.error();
    EXPECT_EQ(stored_steps().size(), 1u);
    // The run itself stays too, with the part of its steps that was written.
    EXPECT_EQ(count("execution_history"), 1);

    // A run that is not stored takes no steps (the cascade's key is enforced).
    EXPECT_FALSE(save_execution_steps(database, id + 100, {three[0]}));
}

TEST_F(Steps, TheEditorWriterStoresTheRowThenItsSteps) {
    EditorExecution run;
    run.macro_id = "m1";
    run.macro_name = "Mine";
    run.steps = three;
    run.success = false;
    run.executed_actions = 2;
    run.error_message = "Window not found";
    run.failed_action_id = "c";
    run.error_category = "element_not_found";
    // The writer returns nothing, so its outcome can be seen only by reading the tables.
    record_editor_execution_public(database, run);

    auto rows = pool()->query("SELECT * FROM execution_history");
    ASSERT_EQ(rows->size(), 1u);
    const storage::Row& row = (*rows)[0];
    // The editor has no scheduled task or file to name, so the writer derives the task id, task
    // name and path from the macro's id and name.
    EXPECT_EQ(*row.text("task_id"), "editor_m1");
    EXPECT_EQ(*row.text("task_name"), "Editor run: Mine");
    EXPECT_EQ(*row.text("macro_file_path"), "macro_id:m1");
    EXPECT_EQ(*row.text("macro_name"), "Mine");
    // The run above sets no time; the writer supplies it.
    EXPECT_GT(*row.int64("timestamp"), 0);
    EXPECT_FALSE(*row.boolean("success"));
    // The number of executed actions, 2, goes into both count columns. It is neither the number of
    // runs nor the three steps.
    EXPECT_EQ(*row.int64("execution_count"), 2);
    EXPECT_EQ(*row.opt_int64("successful_action_count"), 2);
    EXPECT_EQ(*row.opt_text("error_message"), "Window not found");
    EXPECT_EQ(*row.opt_text("failed_action_id"), "c");
    // No index was set on the run, so the column stays null even though the failed action's id is
    // known.
    EXPECT_EQ(*row.opt_int64("failed_action_index"), std::nullopt);
    EXPECT_EQ(*row.opt_text("error_category"), "element_not_found");
    const auto steps = stored_steps();
    ASSERT_EQ(steps.size(), 3u);
    // The first word of a flattened step is its run's id, which must be the id the history insert
    // has just produced.
    EXPECT_EQ(steps[0].substr(0, steps[0].find(' ')), std::to_string(*row.int64("id")));
}

TEST_F(Steps, TheEditorWriterWritesNoStepsWhenItsRowIsRefused) {
    // With the history insert refused there is no run id to attach steps to, so the writer has to
    // stop before the steps.
    ASSERT_TRUE(pool()->execute(
        "CREATE TRIGGER refuse_runs BEFORE INSERT ON execution_history BEGIN SELECT RAISE(ABORT, 'no runs'); END"));
    EditorExecution run;
    run.macro_id = "m1";
    run.macro_name = "Mine";
    run.steps = three;
    record_editor_execution_public(database, run);  // logged, not thrown or answered
    EXPECT_EQ(count("execution_history"), 0);
    EXPECT_EQ(count("execution_steps"), 0);
}

}  // namespace
}  // namespace velto::history
