#pragma once
// The records of scheduled tasks, of past runs and their steps, and of the statistics over
// them, with their JSON forms. Field names are at the same time the JSON keys and the
// column names; the JSON objects hold every key, in declaration order, absent values null.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/json_read.hpp"

namespace velto::history {

// One scheduled task as the page keeps it; stored and returned exactly as given.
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

// One run as it is written; the row id is assigned by the database.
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

// One stored run, as read back.
struct ExecutionHistory {
    std::int64_t id = 0;
    std::string task_id;
    std::string task_name;
    std::string macro_file_path;
    std::string macro_name;
    std::int64_t timestamp = 0;
    bool success = false;
    std::int64_t execution_count = 0;
    std::optional<std::string> error_message;
    std::optional<std::string> failed_action_id;
    std::optional<std::int64_t> failed_action_index;
    std::optional<std::string> error_category;
    std::optional<std::int64_t> successful_action_count;

    bool operator==(const ExecutionHistory&) const = default;
};

// One step of a run as the runs collect it, before it is stored.
struct ExecutionStepInput {
    std::string node_id;  // the action's or node's id
    std::string status;   // "passed" or "failed"
    std::optional<std::string> edge_id;
    std::optional<std::string> error_message;
    std::int64_t timestamp = 0;  // ms since the Unix epoch
};

// One stored step.
struct ExecutionStep {
    std::int64_t id = 0;
    std::int64_t execution_id = 0;
    std::int64_t step_index = 0;
    std::string node_id;
    std::optional<std::string> edge_id;
    std::string status;
    std::optional<std::string> error_message;
    std::int64_t timestamp = 0;

    bool operator==(const ExecutionStep&) const = default;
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

struct ExecutionStats {
    std::int64_t total_executions = 0;
    std::int64_t successful_executions = 0;
    std::int64_t failed_executions = 0;  // stopped runs not included
    double success_rate = 0.0;           // 0 to 100
    std::optional<std::string> most_used_macro;
    std::optional<std::int64_t> last_execution;

    bool operator==(const ExecutionStats&) const = default;
};

struct DailyStats {
    std::string date;  // "YYYY-MM-DD", UTC
    std::int64_t total_executions = 0;
    std::int64_t successful_executions = 0;
    std::int64_t failed_executions = 0;

    bool operator==(const DailyStats&) const = default;
};

struct MacroStats {
    std::string macro_name;
    std::int64_t execution_count = 0;
    std::int64_t success_count = 0;
    std::optional<std::int64_t> last_execution;

    bool operator==(const MacroStats&) const = default;
};

nlohmann::ordered_json to_json(const ScheduledTask& task);
nlohmann::ordered_json to_json(const ExecutionHistory& run);
nlohmann::ordered_json to_json(const ExecutionStep& step);
nlohmann::ordered_json to_json(const ExecutionStats& stats);
nlohmann::ordered_json to_json(const DailyStats& day);
nlohmann::ordered_json to_json(const MacroStats& macro);

// A list as a JSON array of the records' objects.
template <class T>
nlohmann::ordered_json to_json_list(const std::vector<T>& list) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const T& item : list) out.push_back(to_json(item));
    return out;
}

// The task argument: an object keyed by the 25 field names (other keys ignored, the nine
// required fields present, optional ones absent or null) or an array of exactly 25 values
// in field order. Flags are JSON booleans only, integers whole numbers within 64 bits.
std::expected<ScheduledTask, std::string> read_scheduled_task(const nlohmann::json& value);

}  // namespace velto::history

namespace velto::core::json_read {
template <>
struct Reader<history::ScheduledTask> {
    static Read<history::ScheduledTask> read(const nlohmann::json& v) { return history::read_scheduled_task(v); }
};
}  // namespace velto::core::json_read
