/*
 * Stores and reads scheduled tasks, run records and the steps of each run, mapping between SQL
 * rows and plain structs. Reads go from a pool query through a row reader, which decodes each
 * column by name, or through last_by for the newest time per key. Writes bind struct fields by
 * position. The _with_pool functions hold the SQL, and the functions over AppDatabase run them on
 * the application's pool. Recording an editor run joins two of these writes: the run is saved
 * first, and the id it gets ties the steps to it.
 */
#include "history/task_repository.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/logging.hpp"
#include "core/text.hpp"
#include "storage/util.hpp"

namespace velto::history {

namespace {

// Milliseconds in a day, used to turn the filter's number of days into a timestamp cutoff.
constexpr std::int64_t kDayMs = 86'400'000;

// Reads a column into a field, returning the decoding error from the enclosing function.
#define VELTO_READ(field, expr)                      \
    do {                                             \
        auto r_ = (expr);                            \
        if (!r_) return std::unexpected(r_.error()); \
        t.field = std::move(*r_);                    \
    } while (0)

Result<ScheduledTask> task_from_row(const Row& row) {
    // The record has to be called t in each reader, since VELTO_READ assigns to t.field and
    // returns from the surrounding function on the first column that fails.
    ScheduledTask t;
    VELTO_READ(id, row.text("id"));
    VELTO_READ(name, row.text("name"));
    VELTO_READ(macro_file_path, row.text("macro_file_path"));
    VELTO_READ(macro_name, row.text("macro_name"));
    VELTO_READ(is_active, row.boolean("is_active"));
    VELTO_READ(task_type, row.text("task_type"));
    // The abs_ and rel_ columns are read as optional whatever task_type says, so a task may carry
    // either group, and a NULL stays distinct from 0, false or empty text.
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

// Decodes a row of execution_steps. The edge and the error message may be NULL; the other columns
// must hold a value.
Result<ExecutionStep> step_from_row(const Row& row) {
    ExecutionStep t;
    VELTO_READ(id, row.int64("id"));
    VELTO_READ(execution_id, row.int64("execution_id"));
    VELTO_READ(step_index, row.int64("step_index"));
    VELTO_READ(node_id, row.text("node_id"));
    VELTO_READ(edge_id, row.opt_text("edge_id"));
    VELTO_READ(status, row.text("status"));
    VELTO_READ(error_message, row.opt_text("error_message"));
    VELTO_READ(timestamp, row.int64("timestamp"));
    return t;
}

// Takes the query's Result by value so that a call can be passed straight in, and forwards its
// error unchanged. One row that cannot be decoded fails the whole list, so callers don't get a
// list with silent gaps. No rows give an empty vector, not an error.
template <class T, class F>
Result<std::vector<T>> read_rows(Result<std::vector<Row>> rows, F&& from_row) {
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<T> out;
    out.reserve(rows->size());
    for (const Row& r : *rows) {
        auto item = from_row(r);
        if (!item) return std::unexpected(std::move(item.error()));
        out.push_back(std::move(*item));
    }
    return out;
}

// The SQL must name its time column last_execution and return the key column under the name passed
// as key. Both callers group by that key, so each key occurs once and the assignment below
// overwrites nothing.
Result<std::map<std::string, std::int64_t>> last_by(Pool& pool, std::string_view sql, std::string_view key) {
    auto rows = pool.query(sql);
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::map<std::string, std::int64_t> out;
    for (const Row& r : *rows) {
        auto k = r.text(key);
        if (!k) return std::unexpected(std::move(k.error()));
        auto t = r.int64("last_execution");
        if (!t) return std::unexpected(std::move(t.error()));
        out[std::move(*k)] = *t;
    }
    return out;
}

}  // namespace

// Unlike the other two readers this one sits outside the unnamed namespace, so code in other
// source files can decode run rows by the same rules.
Result<ExecutionHistory> execution_from_row(const Row& row) {
    ExecutionHistory t;
    VELTO_READ(id, row.int64("id"));
    VELTO_READ(task_id, row.text("task_id"));
    VELTO_READ(task_name, row.text("task_name"));
    VELTO_READ(macro_file_path, row.text("macro_file_path"));
    VELTO_READ(macro_name, row.text("macro_name"));
    VELTO_READ(timestamp, row.int64("timestamp"));
    VELTO_READ(success, row.boolean("success"));
    VELTO_READ(execution_count, row.int64("execution_count"));
    VELTO_READ(error_message, row.opt_text("error_message"));
    // The failure details are optional, so a run without them still decodes.
    VELTO_READ(failed_action_id, row.opt_text("failed_action_id"));
    VELTO_READ(failed_action_index, row.opt_int64("failed_action_index"));
    VELTO_READ(error_category, row.opt_text("error_category"));
    VELTO_READ(successful_action_count, row.opt_int64("successful_action_count"));
    return t;
}
#undef VELTO_READ

// ---- Scheduled tasks -------------------------------------------------------------------

Result<std::string> create_scheduled_task_with_pool(Pool& pool, const ScheduledTask& t) {
    // Values are bound by position: the 25 fields below must stay in the order of the column list,
    // and a new column needs a name, a placeholder and a value in the same place. A swap between
    // fields of the same kind would be stored without complaint.
    auto r = pool.execute(
        "INSERT INTO scheduled_tasks (id, name, macro_file_path, macro_name, is_active, task_type, abs_time, "
        "abs_start_date, abs_repeat, abs_repeat_value, abs_repeat_unit, abs_repeat_interval, abs_repeat_count, "
        "abs_current_repetition, rel_delay, rel_repeat, rel_repeat_interval, rel_repeat_count, "
        "rel_current_repetition, last_execution, next_execution, execution_count, failed_executions, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {t.id,
         t.name,
         t.macro_file_path,
         t.macro_name,
         t.is_active,
         t.task_type,
         t.abs_time,
         t.abs_start_date,
         t.abs_repeat,
         t.abs_repeat_value,
         t.abs_repeat_unit,
         t.abs_repeat_interval,
         t.abs_repeat_count,
         t.abs_current_repetition,
         t.rel_delay,
         t.rel_repeat,
         t.rel_repeat_interval,
         t.rel_repeat_count,
         t.rel_current_repetition,
         t.last_execution,
         t.next_execution,
         t.execution_count,
         t.failed_executions,
         t.created_at,
         t.updated_at});
    if (!r) return std::unexpected(r.error());
    // The id comes from the caller and is handed back as given; none is generated here.
    return t.id;
}

Result<std::vector<ScheduledTask>> get_all_scheduled_tasks_with_pool(Pool& pool) {
    // SELECT * is workable because task_from_row looks columns up by name, so their order in the
    // table doesn't matter.
    return read_rows<ScheduledTask>(pool.query("SELECT * FROM scheduled_tasks ORDER BY created_at DESC"), task_from_row);
}

Status update_scheduled_task_with_pool(Pool& pool, const ScheduledTask& t) {
    // Overwrites the whole task except id and created_at, so the caller must pass a complete
    // record, not just the changed fields. updated_at is taken from the record too and is not set
    // from the clock. The id is bound last because its placeholder is in the WHERE clause. An id
    // that matches nothing changes no row, which SQL does not treat as an error.
    return pool.execute(
        "UPDATE scheduled_tasks SET name = ?, macro_file_path = ?, macro_name = ?, is_active = ?, task_type = ?, "
        "abs_time = ?, abs_start_date = ?, abs_repeat = ?, abs_repeat_value = ?, abs_repeat_unit = ?, "
        "abs_repeat_interval = ?, abs_repeat_count = ?, abs_current_repetition = ?, rel_delay = ?, rel_repeat = ?, "
        "rel_repeat_interval = ?, rel_repeat_count = ?, rel_current_repetition = ?, last_execution = ?, "
        "next_execution = ?, execution_count = ?, failed_executions = ?, updated_at = ? WHERE id = ?",
        {t.name,
         t.macro_file_path,
         t.macro_name,
         t.is_active,
         t.task_type,
         t.abs_time,
         t.abs_start_date,
         t.abs_repeat,
         t.abs_repeat_value,
         t.abs_repeat_unit,
         t.abs_repeat_interval,
         t.abs_repeat_count,
         t.abs_current_repetition,
         t.rel_delay,
         t.rel_repeat,
         t.rel_repeat_interval,
         t.rel_repeat_count,
         t.rel_current_repetition,
         t.last_execution,
         t.next_execution,
         t.execution_count,
         t.failed_executions,
         t.updated_at,
         t.id});
}

// The statement addresses the task row by id. Run records hold their own copies of the task and
// macro names, so reading them needs no join with this table.
Status delete_scheduled_task_with_pool(Pool& pool, const std::string& task_id) {
    return pool.execute("DELETE FROM scheduled_tasks WHERE id = ?", {task_id});
}

// ---- Runs and steps --------------------------------------------------------------------

Result<std::int64_t> save_execution_history_with_pool(Pool& pool, const NewExecutionHistory& h) {
    // Answers the id of the new run, which save_execution_steps_with_pool needs as its
    // execution_id.
    return pool.insert(
        "INSERT INTO execution_history (task_id, task_name, macro_file_path, macro_name, timestamp, success, "
        "execution_count, error_message, failed_action_id, failed_action_index, error_category, "
        "successful_action_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {h.task_id, h.task_name, h.macro_file_path, h.macro_name, h.timestamp, h.success, h.execution_count, h.error_message,
         h.failed_action_id, h.failed_action_index, h.error_category, h.successful_action_count});
}

// Numbers the steps from 0 by their place in the vector, so the caller must pass them in the order
// they ran. The first failed insert ends the loop with its error and the steps after it are not
// written.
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

// Bounded to the newest kHistoryWindow runs, which is also the set that the filtered query
// searches.
Result<std::vector<ExecutionHistory>> get_execution_history_with_pool(Pool& pool) {
    return read_rows<ExecutionHistory>(
        pool.query("SELECT * FROM execution_history ORDER BY timestamp DESC LIMIT ?", {kHistoryWindow}), execution_from_row);
}

Result<std::vector<ExecutionHistory>> get_filtered_execution_history_with_pool(Pool& pool, const HistoryFilter& f,
                                                                               std::int64_t now) {
    // Filtering happens in memory on the newest kHistoryWindow runs, so a match older than those
    // is not found however the filter is set. The order of steps matters: filter, then sort, then
    // cut the page, so that offset and limit count matching runs.
    auto rows = get_execution_history_with_pool(pool);
    if (!rows) return rows;
    std::vector<ExecutionHistory>& all = *rows;

    // Without days there is no cutoff. With days = 7 runs stamped more than 604,800,000 ms before
    // now are dropped, and one exactly on the cutoff stays.
    const std::optional<std::int64_t> cutoff =
        f.days ? std::optional<std::int64_t>(now - static_cast<std::int64_t>(*f.days) * kDayMs) : std::nullopt;
    // Lowered once here and compared with each lowered macro name, which makes the search a
    // case-insensitive substring match.
    const std::optional<std::string> needle =
        f.macro_name ? std::optional(core::unicode_lower(*f.macro_name)) : std::nullopt;
    // A run must pass every condition that is set; conditions left unset drop nothing.
    std::erase_if(all, [&](const ExecutionHistory& h) {
        if (cutoff && h.timestamp < *cutoff) return true;
        if (f.success && h.success != *f.success) return true;
        if (needle && core::unicode_lower(h.macro_name).find(*needle) == std::string::npos) return true;
        return false;
    });
    // Stable, so runs with the same timestamp keep the order in which the query returned them.
    std::stable_sort(all.begin(), all.end(),
                     [](const ExecutionHistory& a, const ExecutionHistory& b) { return a.timestamp > b.timestamp; });

    // Negative values are raised to 0 before the cast, since a negative number cast to size_t
    // would become huge. With 60 matches, offset 20 and limit 50, start is 20 and end is min(60,
    // 70) = 60, giving 40 runs. A missing limit means 50 and a limit of 0 gives an empty page.
    const std::size_t start = static_cast<std::size_t>(std::max<std::int32_t>(f.offset.value_or(0), 0));
    const std::size_t count = static_cast<std::size_t>(std::max<std::int32_t>(f.limit.value_or(50), 0));
    // An offset past the last match answers an empty page and keeps the iterators below inside the
    // vector.
    if (start >= all.size()) return std::vector<ExecutionHistory>{};
    const std::size_t end = std::min(all.size(), start + count);
    // Moves the page's runs out instead of copying their strings; the filtered vector is discarded
    // right after.
    return std::vector<ExecutionHistory>(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(start)),
                                         std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(end)));
}

Result<std::vector<ExecutionHistory>> get_macro_execution_history_with_pool(Pool& pool, const std::string& macro_id,
                                                                            std::optional<std::int32_t> limit) {
    // The clamp matters because SQLite reads a negative LIMIT as no limit. Here 0 and negative
    // values become 1, values above the window become kHistoryWindow, and a missing limit means
    // the full window.
    const std::int64_t bound = limit ? std::clamp<std::int64_t>(*limit, 1, kHistoryWindow) : kHistoryWindow;
    // Looks for the "macro_id:" form that record_editor_execution_public stores in
    // macro_file_path, so id 42 matches "macro_id:42". Runs stored with another kind of path are
    // not part of the answer.
    return read_rows<ExecutionHistory>(
        pool.query("SELECT * FROM execution_history WHERE macro_file_path = ? ORDER BY timestamp DESC LIMIT ?",
                   {"macro_id:" + macro_id, bound}),
        execution_from_row);
}

// Sorting by step_index restores the order in which the steps were saved. A run without steps
// gives an empty list.
Result<std::vector<ExecutionStep>> get_execution_steps_with_pool(Pool& pool, std::int64_t execution_id) {
    return read_rows<ExecutionStep>(
        pool.query("SELECT * FROM execution_steps WHERE execution_id = ? ORDER BY step_index ASC", {execution_id}),
        step_from_row);
}

Status delete_execution_entry_with_pool(Pool& pool, std::int64_t id) {
    return pool.execute("DELETE FROM execution_history WHERE id = ?", {id});
}

// Tasks that have no run yet are absent from the map. Editor runs appear too, under their
// "editor_" ids.
Result<std::map<std::string, std::int64_t>> get_last_execution_by_task_id_with_pool(Pool& pool) {
    return last_by(pool, "SELECT task_id, MAX(timestamp) AS last_execution FROM execution_history GROUP BY task_id",
                   "task_id");
}

// Groups by name alone, so different macros that share a name share one entry holding the newest
// time of them all.
Result<std::map<std::string, std::int64_t>> get_last_execution_by_macro_with_pool(Pool& pool) {
    return last_by(pool, "SELECT macro_name, MAX(timestamp) AS last_execution FROM execution_history GROUP BY macro_name",
                   "macro_name");
}

// ---- Over the application's database ---------------------------------------------------

CommandResult<std::string> create_scheduled_task(AppDatabase& database, const ScheduledTask& task) {
    return on_shared_pool(database, [&](Pool& p) { return create_scheduled_task_with_pool(p, task); });
}

CommandResult<std::vector<ScheduledTask>> get_all_scheduled_tasks(AppDatabase& database) {
    return on_shared_pool(database, [](Pool& p) { return get_all_scheduled_tasks_with_pool(p); });
}

CommandResult<void> update_scheduled_task(AppDatabase& database, const ScheduledTask& task) {
    return on_shared_pool(database, [&](Pool& p) { return update_scheduled_task_with_pool(p, task); });
}

CommandResult<void> delete_scheduled_task(AppDatabase& database, const std::string& task_id) {
    return on_shared_pool(database, [&](Pool& p) { return delete_scheduled_task_with_pool(p, task_id); });
}

CommandResult<std::int64_t> save_execution_history(AppDatabase& database, const NewExecutionHistory& run) {
    return on_shared_pool(database, [&](Pool& p) { return save_execution_history_with_pool(p, run); });
}

// Answers a plain Status rather than a CommandResult, so it fetches the pool itself instead of
// going through on_shared_pool. A pool that cannot be had is reported as the same kind of error as
// a failed insert.
Status save_execution_steps(AppDatabase& database, std::int64_t execution_id, const std::vector<ExecutionStepInput>& steps) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(std::move(pool.error()));
    return save_execution_steps_with_pool(**pool, execution_id, steps);
}

CommandResult<std::vector<ExecutionHistory>> get_execution_history(AppDatabase& database) {
    return on_shared_pool(database, [](Pool& p) { return get_execution_history_with_pool(p); });
}

CommandResult<std::vector<ExecutionHistory>> get_filtered_execution_history(AppDatabase& database,
                                                                            const HistoryFilter& filter) {
    // Read once per call, so all runs are measured against the same cutoff.
    const std::int64_t now = storage::now_ms();
    return on_shared_pool(database, [&](Pool& p) { return get_filtered_execution_history_with_pool(p, filter, now); });
}

CommandResult<std::vector<ExecutionHistory>> get_macro_execution_history(AppDatabase& database, const std::string& macro_id,
                                                                         std::optional<std::int32_t> limit) {
    return on_shared_pool(database, [&](Pool& p) { return get_macro_execution_history_with_pool(p, macro_id, limit); });
}

CommandResult<std::vector<ExecutionStep>> get_execution_steps(AppDatabase& database, std::int64_t execution_id) {
    return on_shared_pool(database, [&](Pool& p) { return get_execution_steps_with_pool(p, execution_id); });
}

CommandResult<void> delete_execution_entry(AppDatabase& database, std::int64_t id) {
    return on_shared_pool(database, [&](Pool& p) { return delete_execution_entry_with_pool(p, id); });
}

CommandResult<std::map<std::string, std::int64_t>> get_last_execution_by_task_id(AppDatabase& database) {
    return on_shared_pool(database, [](Pool& p) { return get_last_execution_by_task_id_with_pool(p); });
}

CommandResult<std::map<std::string, std::int64_t>> get_last_execution_by_macro(AppDatabase& database) {
    return on_shared_pool(database, [](Pool& p) { return get_last_execution_by_macro_with_pool(p); });
}

// Returns nothing: a failure to save goes to the error log and the caller is not told, so a run's
// outcome does not depend on its record being stored.
void record_editor_execution_public(AppDatabase& database, const EditorExecution& run) {
    NewExecutionHistory row;
    // The prefix groups all editor runs of one macro under one task id, for example "editor_42",
    // without a row in scheduled_tasks being created here.
    row.task_id = "editor_" + run.macro_id;
    row.task_name = "Editor run: " + run.macro_name;
    // get_macro_execution_history_with_pool searches for exactly this text, so the two prefixes
    // must change together.
    row.macro_file_path = "macro_id:" + run.macro_id;
    row.macro_name = run.macro_name;
    // The time of saving, not of the run's start; the steps bring their own timestamps.
    row.timestamp = storage::now_ms();
    row.success = run.success;
    row.execution_count = run.executed_actions;
    row.error_message = run.error_message;
    row.failed_action_id = run.failed_action_id;
    row.error_category = run.error_category;
    row.successful_action_count = run.executed_actions;

    // The run has to be saved before its steps because they refer to it by the id returned here.
    // If that fails there is no id to attach them to, so the steps are skipped.
    auto id = save_execution_history(database, row);
    if (!id) {
        core::Logger::log(core::LogCategory::Error, fmt::format("Failed to save execution history: {}", id.error().message));
        return;
    }
    // A failure here is logged separately and the run saved above is kept, so a run can be listed
    // with some or all of its steps absent.
    if (auto saved = save_execution_steps(database, *id, run.steps); !saved)
        core::Logger::log(core::LogCategory::Error, fmt::format("Failed to save execution steps: {}", saved.error()));
}

}  // namespace velto::history
