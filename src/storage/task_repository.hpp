#pragma once
// The scheduled-task rows and the execution-history insert, as far as the storage
// foundation needs them (the import of the earlier scheduler). The columns are those of
// the schema's scheduled_tasks and execution_history tables.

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

// A plain insert of all 25 columns: an id that exists is refused, nothing is replaced.
Result<std::string> create_scheduled_task_with_pool(Pool& pool, const ScheduledTask& task);
// Every task, newest created_at first.
Result<std::vector<ScheduledTask>> get_all_scheduled_tasks_with_pool(Pool& pool);
// Answers the new row's id.
Result<std::int64_t> save_execution_history_with_pool(Pool& pool, const NewExecutionHistory& run);

std::expected<std::string, CommandError> create_scheduled_task(AppDatabase& database, const ScheduledTask& task);
std::expected<std::vector<ScheduledTask>, CommandError> get_all_scheduled_tasks(AppDatabase& database);
std::expected<std::int64_t, CommandError> save_execution_history(AppDatabase& database, const NewExecutionHistory& run);

}  // namespace velto::storage::task_repository
