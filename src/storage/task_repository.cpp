/*
 * Saves and lists scheduled tasks, and records runs with their steps. As in the settings code,
 * functions on a Pool hold the SQL and those on an AppDatabase wrap them. An editor run goes
 * through both halves of the history: one row in execution_history, whose returned id then ties
 * its rows in execution_steps to it. Task rows are decoded in a single helper, so a new column has
 * to be added there as well as in the insert.
 */
#include "storage/task_repository.hpp"

#include <fmt/format.h>

#include "core/logging.hpp"
#include "storage/util.hpp"

namespace velto::storage::task_repository {

namespace {

// Reads a column into a field, returning the decoding error from the enclosing function.
#define VELTO_READ(field, expr)                           \
    do {                                                  \
        auto r_ = (expr);                                 \
        if (!r_) return std::unexpected(r_.error());      \
        t.field = std::move(*r_);                         \
    } while (0)

// Columns are looked up by name, so their order in the result doesn't matter, but each one named
// here must be present. The first column that fails to decode ends the function with its error.
// VELTO_READ assigns to a local called t, so that name can't change on its own.
Result<ScheduledTask> task_from_row(const Row& row) {
    ScheduledTask t;
    VELTO_READ(id, row.text("id"));
    VELTO_READ(name, row.text("name"));
    VELTO_READ(macro_file_path, row.text("macro_file_path"));
    VELTO_READ(macro_name, row.text("macro_name"));
    VELTO_READ(is_active, row.boolean("is_active"));
    VELTO_READ(task_type, row.text("task_type"));
    // The opt_ readers go with the columns the schema leaves nullable, the plain ones with NOT
    // NULL columns. The two counters differ in this way: execution_count is NOT NULL,
    // failed_executions is not.
    VELTO_READ(abs_time, row.opt_text("abs_time"));
    VELTO_READ(abs_start_date, row.opt_text("abs_start_date"));
    VELTO_READ(abs_repeat, row.opt_boolean("abs_repeat"));
    VELTO_READ(abs_repeat_value, row.opt_int64("abs_repeat_value"));
    VELTO_READ(abs_repeat_unit, row.opt_text("abs_repeat_unit"));
    VELTO_READ(abs_repeat_interval, row.opt_int64("abs_repeat_interval"));
    VELTO_READ(abs_repeat_count, row.opt_int64("abs_repeat_count"));
    VELTO_READ(abs_current_repetition, row.opt_int64("abs_current_repetition"));
    VELTO_READ(rel_delay, row.opt_int64("rel_delay"));
    VELTO_READ(rel_repeat, row.opt_boolean("rel_repeat"));
    VELTO_READ(rel_repeat_interval, row.opt_int64("rel_repeat_interval"));
    VELTO_READ(rel_repeat_count, row.opt_int64("rel_repeat_count"));
    VELTO_READ(rel_current_repetition, row.opt_int64("rel_current_repetition"));
    VELTO_READ(last_execution, row.opt_int64("last_execution"));
    VELTO_READ(next_execution, row.opt_int64("next_execution"));
    VELTO_READ(execution_count, row.int64("execution_count"));
    VELTO_READ(failed_executions, row.opt_int64("failed_executions"));
    VELTO_READ(created_at, row.int64("created_at"));
    VELTO_READ(updated_at, row.int64("updated_at"));
    return t;
}
#undef VELTO_READ

}  // namespace

// The 25 values are bound by position, so the column list, the placeholders and the values must
// stay in the same order. Nothing is filled in here: the id and both timestamps come from the
// caller. An id already in use fails on the primary key, and a task_type other than 'absolute' or
// 'relative' fails the table's CHECK.
Result<std::string> create_scheduled_task_with_pool(Pool& pool, const ScheduledTask& t) {
    auto r = pool.execute(
        "INSERT INTO scheduled_tasks (id, name, macro_file_path, macro_name, is_active, task_type, abs_time, "
        "abs_start_date, abs_repeat, abs_repeat_value, abs_repeat_unit, abs_repeat_interval, abs_repeat_count, "
        "abs_current_repetition, rel_delay, rel_repeat, rel_repeat_interval, rel_repeat_count, "
        "rel_current_repetition, last_execution, next_execution, execution_count, failed_executions, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {t.id, t.name, t.macro_file_path, t.macro_name, t.is_active, t.task_type, t.abs_time, t.abs_start_date,
         t.abs_repeat, t.abs_repeat_value, t.abs_repeat_unit, t.abs_repeat_interval, t.abs_repeat_count,
         t.abs_current_repetition, t.rel_delay, t.rel_repeat, t.rel_repeat_interval, t.rel_repeat_count,
         t.rel_current_repetition, t.last_execution, t.next_execution, t.execution_count, t.failed_executions,
         t.created_at, t.updated_at});
    if (!r) return std::unexpected(r.error());
    return t.id;
}

// Newest first by created_at. One row that can't be decoded fails the whole call, so no partial
// list is returned.
Result<std::vector<ScheduledTask>> get_all_scheduled_tasks_with_pool(Pool& pool) {
    auto rows = pool.query("SELECT * FROM scheduled_tasks ORDER BY created_at DESC");
    if (!rows) return std::unexpected(rows.error());
    std::vector<ScheduledTask> out;
    out.reserve(rows->size());
    for (const auto& r : *rows) {
        auto t = task_from_row(r);
        if (!t) return std::unexpected(t.error());
        out.push_back(std::move(*t));
    }
    return out;
}

// The result is what callers pass as execution_id when they save the steps. task_id may name a
// task that doesn't exist, since migration 20250115 removed the foreign key; editor runs depend on
// that.
Result<std::int64_t> save_execution_history_with_pool(Pool& pool, const NewExecutionHistory& h) {
    return pool.insert(
        "INSERT INTO execution_history (task_id, task_name, macro_file_path, macro_name, timestamp, success, "
        "execution_count, error_message, failed_action_id, failed_action_index, error_category, "
        "successful_action_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {h.task_id, h.task_name, h.macro_file_path, h.macro_name, h.timestamp, h.success, h.execution_count,
         h.error_message, h.failed_action_id, h.failed_action_index, h.error_category, h.successful_action_count});
}

// step_index is the position in the vector, starting at 0, so three steps are stored as 0, 1 and
// 2. Each insert stands alone, with no transaction around the loop: the first failure ends it, and
// the steps before it stay stored. An empty vector writes nothing and succeeds.
Status save_execution_steps_with_pool(Pool& pool, std::int64_t execution_id, const std::vector<ExecutionStepInput>& steps) {
    std::int64_t index = 0;
    for (const ExecutionStepInput& step : steps) {
        auto r = pool.execute(
            "INSERT INTO execution_steps (execution_id, step_index, node_id, edge_id, status, error_message, timestamp) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {execution_id, index, step.node_id, step.edge_id, step.status, step.error_message, step.timestamp});
        if (!r) return r;
        ++index;
    }
    return {};
}

// Adds only the pool lookup and the change of error type. A failure to get the pool is reported in
// the same form as a failed insert.
std::expected<std::string, CommandError> create_scheduled_task(AppDatabase& database, const ScheduledTask& task) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(CommandError::from_text(pool.error()));
    auto r = create_scheduled_task_with_pool(**pool, task);
    if (!r) return std::unexpected(CommandError::from_text(r.error()));
    return std::move(*r);
}

std::expected<std::vector<ScheduledTask>, CommandError> get_all_scheduled_tasks(AppDatabase& database) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(CommandError::from_text(pool.error()));
    auto r = get_all_scheduled_tasks_with_pool(**pool);
    if (!r) return std::unexpected(CommandError::from_text(r.error()));
    return std::move(*r);
}

std::expected<std::int64_t, CommandError> save_execution_history(AppDatabase& database, const NewExecutionHistory& run) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(CommandError::from_text(pool.error()));
    auto r = save_execution_history_with_pool(**pool, run);
    if (!r) return std::unexpected(CommandError::from_text(r.error()));
    return *r;
}

}  // namespace velto::storage::task_repository

namespace velto::storage::task_repository {

// Unlike the wrappers above, this one leaves the error as plain text, which its caller below puts
// straight into the log.
Status save_execution_steps(AppDatabase& database, std::int64_t execution_id, const std::vector<ExecutionStepInput>& steps) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(std::move(pool.error()));
    return save_execution_steps_with_pool(**pool, execution_id, steps);
}

// Records a run started from the editor, which has no scheduled task behind it. The id columns are
// therefore made up from the macro: macro_id "42" gives task_id "editor_42" and macro_file_path
// "macro_id:42". It returns nothing, so a failed save shows up only in the log.
void record_editor_execution_public(AppDatabase& database, const EditorExecution& run) {
    NewExecutionHistory row;
    row.task_id = "editor_" + run.macro_id;
    row.task_name = "Editor run: " + run.macro_name;
    row.macro_file_path = "macro_id:" + run.macro_id;
    row.macro_name = run.macro_name;
    // This is the moment of recording, not a time taken from the run.
    row.timestamp = now_ms();
    row.success = run.success;
    row.execution_count = run.executed_actions;
    row.error_message = run.error_message;
    row.failed_action_id = run.failed_action_id;
    row.error_category = run.error_category;
    row.successful_action_count = run.executed_actions;

    // The history row goes first because the steps need its id for their foreign key. Without an
    // id there is nothing to attach them to, so the function stops after logging.
    auto id = save_execution_history(database, row);
    if (!id) {
        Logger::log(LogCategory::Error, fmt::format("Failed to save execution history: {}", id.error().message));
        return;
    }
    // If this fails, the history row saved above remains, possibly with only some of its steps.
    if (auto saved = save_execution_steps(database, *id, run.steps); !saved)
        Logger::log(LogCategory::Error, fmt::format("Failed to save execution steps: {}", saved.error()));
}

}  // namespace velto::storage::task_repository
