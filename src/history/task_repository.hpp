#pragma once
// The rows of the scheduled_tasks, execution_history and execution_steps tables. Each
// operation comes twice: over a given pool (the `_with_pool` form, failing with the
// database layer's own text) and over the application's database (failing with a
// CommandError of that text, categorised by its wording). Every value is a bound
// parameter; nothing is logged here except by the editor-run writer.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "history/models.hpp"
#include "storage/app_database.hpp"
#include "storage/database.hpp"

namespace velto::history {

using storage::AppDatabase;
using storage::Pool;
using storage::Result;
using storage::Row;
using storage::Status;

template <class T>
using CommandResult = std::expected<T, core::CommandError>;

// The newest rows the history readers look at.
inline constexpr std::int64_t kHistoryWindow = 1000;

struct HistoryFilter {
    std::optional<std::int32_t> days;
    std::optional<bool> success;
    std::optional<std::string> macro_name;  // substring, case folded
    std::optional<std::int32_t> limit;      // 50 when absent
    std::optional<std::int32_t> offset;     // 0 when absent
};

// ---- Scheduled tasks -------------------------------------------------------------------

// A plain insert of all 25 columns: an id that exists is refused, nothing is replaced.
Result<std::string> create_scheduled_task_with_pool(Pool& pool, const ScheduledTask& task);
// Every task, newest created_at first.
Result<std::vector<ScheduledTask>> get_all_scheduled_tasks_with_pool(Pool& pool);
// Every column but id and created_at; an id with no row changes nothing and succeeds.
Status update_scheduled_task_with_pool(Pool& pool, const ScheduledTask& task);
Status delete_scheduled_task_with_pool(Pool& pool, const std::string& task_id);

// ---- Runs and steps --------------------------------------------------------------------

// Answers the new row's id.
Result<std::int64_t> save_execution_history_with_pool(Pool& pool, const NewExecutionHistory& run);
// One insert per step, in list order, step_index counting from 0, outside any transaction:
// the first that fails ends the loop with its text, and the rows before it stay.
Status save_execution_steps_with_pool(Pool& pool, std::int64_t execution_id, const std::vector<ExecutionStepInput>& steps);

// One history row read by column name; a value of another type than its column's fails.
Result<ExecutionHistory> execution_from_row(const Row& row);

// The newest kHistoryWindow rows, newest first.
Result<std::vector<ExecutionHistory>> get_execution_history_with_pool(Pool& pool);
// The newest kHistoryWindow rows, then the filters, then the page. `now` is the moment
// (ms) the age filter counts back from. A negative limit or offset counts as 0.
Result<std::vector<ExecutionHistory>> get_filtered_execution_history_with_pool(Pool& pool, const HistoryFilter& filter,
                                                                               std::int64_t now);
// Rows whose macro reference is "macro_id:" + macro_id, newest first; the limit is 1000
// when absent and kept within 1 to 1000.
Result<std::vector<ExecutionHistory>> get_macro_execution_history_with_pool(Pool& pool, const std::string& macro_id,
                                                                            std::optional<std::int32_t> limit);
Result<std::vector<ExecutionStep>> get_execution_steps_with_pool(Pool& pool, std::int64_t execution_id);
// The row's steps go with it; an id with no row succeeds.
Status delete_execution_entry_with_pool(Pool& pool, std::int64_t id);
// task_id (or macro_name) → time of its newest row.
Result<std::map<std::string, std::int64_t>> get_last_execution_by_task_id_with_pool(Pool& pool);
Result<std::map<std::string, std::int64_t>> get_last_execution_by_macro_with_pool(Pool& pool);

// ---- Over the application's database ---------------------------------------------------

CommandResult<std::string> create_scheduled_task(AppDatabase& database, const ScheduledTask& task);
CommandResult<std::vector<ScheduledTask>> get_all_scheduled_tasks(AppDatabase& database);
CommandResult<void> update_scheduled_task(AppDatabase& database, const ScheduledTask& task);
CommandResult<void> delete_scheduled_task(AppDatabase& database, const std::string& task_id);
CommandResult<std::int64_t> save_execution_history(AppDatabase& database, const NewExecutionHistory& run);
// The error is the pool's or the failing insert's text.
Status save_execution_steps(AppDatabase& database, std::int64_t execution_id, const std::vector<ExecutionStepInput>& steps);
CommandResult<std::vector<ExecutionHistory>> get_execution_history(AppDatabase& database);
CommandResult<std::vector<ExecutionHistory>> get_filtered_execution_history(AppDatabase& database,
                                                                            const HistoryFilter& filter);
CommandResult<std::vector<ExecutionHistory>> get_macro_execution_history(AppDatabase& database, const std::string& macro_id,
                                                                         std::optional<std::int32_t> limit);
CommandResult<std::vector<ExecutionStep>> get_execution_steps(AppDatabase& database, std::int64_t execution_id);
CommandResult<void> delete_execution_entry(AppDatabase& database, std::int64_t id);
CommandResult<std::map<std::string, std::int64_t>> get_last_execution_by_task_id(AppDatabase& database);
CommandResult<std::map<std::string, std::int64_t>> get_last_execution_by_macro(AppDatabase& database);

// Writes an editor run's history row ("editor_{id}", "Editor run: {name}", "macro_id:{id}",
// stamped now, no failed index) and then, under its id, one row per step. It never fails:
// a row that cannot be written is logged and the writing stops there, since the run itself
// is over and its answer does not depend on its history.
void record_editor_execution_public(AppDatabase& database, const EditorExecution& run);

// ---- Shared by the repository modules --------------------------------------------------

// Runs f on the shared pool, turning the pool's or f's error text into a CommandError.
template <class F>
auto on_shared_pool(AppDatabase& database, F&& f) -> CommandResult<typename std::invoke_result_t<F, Pool&>::value_type> {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(std::move(pool.error())));
    auto r = std::forward<F>(f)(**pool);
    if (!r) return std::unexpected(core::CommandError::from_text(std::move(r.error())));
    if constexpr (std::is_void_v<typename decltype(r)::value_type>) return {};
    else return std::move(*r);
}

}  // namespace velto::history
