#pragma once
// The scheduled-task rows, the execution-history insert and the step rows of a run, as far
// as the storage foundation and the runs need them. The columns are those of the schema's
// scheduled_tasks, execution_history and execution_steps tables.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "storage/app_database.hpp"
#include "storage/database.hpp"

namespace velto::storage::task_repository {

struct ScheduledTask {
    std::string id;
    std::string name;
    std::string macro_file_path;
    std::string macro_name;
    bool is_active = false;
    std::string task_type;
    std::optional<std::string> abs_time;
    std::optional<std::string> abs_start_date;
    std::optional<bool> abs_repeat;
    std::optional<std::int64_t> abs_repeat_value;
    std::optional<std::string> abs_repeat_unit;
    std::optional<std::int64_t> abs_repeat_interval;
    std::optional<std::int64_t> abs_repeat_count;
    std::optional<std::int64_t> abs_current_repetition;
    std::optional<std::int64_t> rel_delay;
    std::optional<bool> rel_repeat;
    std::optional<std::int64_t> rel_repeat_interval;
    std::optional<std::int64_t> rel_repeat_count;
    std::optional<std::int64_t> rel_current_repetition;
    std::optional<std::int64_t> last_execution;
    std::optional<std::int64_t> next_execution;
    std::int64_t execution_count = 0;
    std::optional<std::int64_t> failed_executions;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    bool operator==(const ScheduledTask&) const = default;
};

// One run as stored; the row id is assigned by the database.
struct NewExecutionHistory {
    std::string task_id;
    std::string task_name;
    std::string macro_file_path;
    std::string macro_name;
    std::int64_t timestamp = 0;
    bool success = true;
    std::int64_t execution_count = 1;
    std::optional<std::string> error_message;
    std::optional<std::string> failed_action_id;
    std::optional<std::int64_t> failed_action_index;
    std::optional<std::string> error_category;
    std::optional<std::int64_t> successful_action_count;
};

// One step of a run as the runs collect it, before it is stored.
struct ExecutionStepInput {
    std::string node_id;  // the action's or node's id
    std::string status;   // "passed" or "failed"
    std::optional<std::string> edge_id;
    std::optional<std::string> error_message;
    std::int64_t timestamp = 0;  // ms since the Unix epoch
};

// A run started from an editor, as its history records it.
struct EditorExecution {
    std::string macro_id;
    std::string macro_name;
    std::vector<ExecutionStepInput> steps;
    bool success = false;
    std::int64_t executed_actions = 0;
    std::optional<std::string> error_message;
    std::optional<std::string> failed_action_id;  // the failed action's or node's id
    std::optional<std::string> error_category;
};

// A plain insert of all 25 columns: an id that exists is refused, nothing is replaced.
Result<std::string> create_scheduled_task_with_pool(Pool& pool, const ScheduledTask& task);
// Every task, newest created_at first.
Result<std::vector<ScheduledTask>> get_all_scheduled_tasks_with_pool(Pool& pool);
// Answers the new row's id.
Result<std::int64_t> save_execution_history_with_pool(Pool& pool, const NewExecutionHistory& run);
// One insert per step, in list order, step_index counting from 0, outside any transaction:
// the first that fails ends the loop with its text, and the rows before it stay.
Status save_execution_steps_with_pool(Pool& pool, std::int64_t execution_id, const std::vector<ExecutionStepInput>& steps);

std::expected<std::string, CommandError> create_scheduled_task(AppDatabase& database, const ScheduledTask& task);
std::expected<std::vector<ScheduledTask>, CommandError> get_all_scheduled_tasks(AppDatabase& database);
std::expected<std::int64_t, CommandError> save_execution_history(AppDatabase& database, const NewExecutionHistory& run);
// The error is the pool's or the failing insert's text.
Status save_execution_steps(AppDatabase& database, std::int64_t execution_id, const std::vector<ExecutionStepInput>& steps);

// Writes an editor run's history row ("editor_{id}", "Editor run: {name}", "macro_id:{id}",
// stamped now, no failed index) and then, under its id, one row per step. It never fails:
// a row that cannot be written is logged and the writing stops there, since the run itself
// is over and its answer does not depend on its history.
void record_editor_execution_public(AppDatabase& database, const EditorExecution& run);

}  // namespace velto::storage::task_repository
