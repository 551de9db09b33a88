#pragma once
// The one-off import of the scheduled tasks and run records that an earlier page kept in
// its local storage ("scheduler_state" and "scheduler_execution_history").

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/task_repository.hpp"
#include "storage/app_database.hpp"
#include "storage/database.hpp"

namespace velto::history::scheduler_import {

struct LegacyAbsoluteSchedule {
    std::string time;
    std::string start_date;
    bool repeat = false;
    std::int64_t repeat_value = 0;
    std::string repeat_unit;
    std::optional<std::int64_t> repeat_interval;
    std::optional<std::int64_t> repeat_count;
    std::optional<std::int64_t> current_repetition;
};

struct LegacyRelativeSchedule {
    std::int64_t delay = 0;
    bool repeat = false;
    std::optional<std::int64_t> repeat_interval;
    std::optional<std::int64_t> repeat_count;
    std::optional<std::int64_t> current_repetition;
};

struct LegacyScheduledTask {
    std::string id;
    std::string name;
    std::string macro_file_path;
    std::string macro_name;
    bool is_active = false;
    std::string task_type;
    std::optional<LegacyAbsoluteSchedule> absolute_schedule;
    std::optional<LegacyRelativeSchedule> relative_schedule;
    std::optional<std::int64_t> last_execution;
    std::optional<std::int64_t> next_execution;
    std::int64_t execution_count = 0;
    std::optional<std::int64_t> failed_executions;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
};

struct LegacySchedulerState {
    std::vector<LegacyScheduledTask> tasks;
    bool is_running = false;
};

struct LegacyExecutionHistory {
    std::int64_t timestamp = 0;
    std::int64_t count = 0;
    bool success = false;
    std::string task_id;
};

// Strict readers: required keys present, exact JSON kinds, 64-bit integers without a
// fraction or exponent, no key given twice, nothing but white space after the value.
// The error names the problem (and for malformed JSON its line and column).
std::expected<LegacySchedulerState, std::string> parse_scheduler_state(std::string_view text);
std::expected<std::vector<LegacyExecutionHistory>, std::string> parse_execution_history(std::string_view text);

// Every field copied as it is; nothing checked, defaulted or shifted in time.
ScheduledTask convert_legacy_task_to_new(LegacyScheduledTask task);

// The command: answers the log lines joined by "\n", or
// "Failed to initialize database: {}" when the database cannot be opened.
std::expected<std::string, std::string> migrate_scheduler_data(AppDatabase& database,
                                                               std::string_view legacy_scheduler_state,
                                                               std::string_view legacy_execution_history);

}  // namespace velto::history::scheduler_import
