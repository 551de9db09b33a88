/*
 * Writes the history records as JSON objects and reads a scheduled task back from JSON. The
 * writers add their keys one by one to an ordered object, so the order of the statements is the
 * order of the output. The reader passes each field through one cursor that remembers a failure,
 * and looks at the outcome once at the end.
 */
#include "history/models.hpp"

#include "core/json_values.hpp"

namespace velto::history {

using nlohmann::ordered_json;

// Keeps the same 25 names in the same order as read_scheduled_task. A new field has to be added to
// the struct, here and there, and to the count given to the cursor.
ordered_json to_json(const ScheduledTask& t) {
    ordered_json j = ordered_json::object();
    j["id"] = t.id;
    j["name"] = t.name;
    j["macro_file_path"] = t.macro_file_path;
    j["macro_name"] = t.macro_name;
    j["is_active"] = t.is_active;
    j["task_type"] = t.task_type;
    // Absent values still get their key, with null. A task imported with only a relative schedule
    // thus has null in the eight abs_ keys and its delay in rel_delay.
    j["abs_time"] = core::or_null(t.abs_time);
    j["abs_start_date"] = core::or_null(t.abs_start_date);
    j["abs_repeat"] = core::or_null(t.abs_repeat);
    j["abs_repeat_value"] = core::or_null(t.abs_repeat_value);
    j["abs_repeat_unit"] = core::or_null(t.abs_repeat_unit);
    j["abs_repeat_interval"] = core::or_null(t.abs_repeat_interval);
    j["abs_repeat_count"] = core::or_null(t.abs_repeat_count);
    j["abs_current_repetition"] = core::or_null(t.abs_current_repetition);
    j["rel_delay"] = core::or_null(t.rel_delay);
    j["rel_repeat"] = core::or_null(t.rel_repeat);
    j["rel_repeat_interval"] = core::or_null(t.rel_repeat_interval);
    j["rel_repeat_count"] = core::or_null(t.rel_repeat_count);
    j["rel_current_repetition"] = core::or_null(t.rel_current_repetition);
    j["last_execution"] = core::or_null(t.last_execution);
    j["next_execution"] = core::or_null(t.next_execution);
    j["execution_count"] = t.execution_count;
    // Unlike execution_count this may be null, which keeps "not recorded" apart from a count of 0.
    j["failed_executions"] = core::or_null(t.failed_executions);
    j["created_at"] = t.created_at;
    j["updated_at"] = t.updated_at;
    return j;
}

ordered_json to_json(const ExecutionHistory& h) {
    ordered_json j = ordered_json::object();
    j["id"] = h.id;
    j["task_id"] = h.task_id;
    j["task_name"] = h.task_name;
    j["macro_file_path"] = h.macro_file_path;
    j["macro_name"] = h.macro_name;
    j["timestamp"] = h.timestamp;
    j["success"] = h.success;
    j["execution_count"] = h.execution_count;
    j["error_message"] = core::or_null(h.error_message);
    j["failed_action_id"] = core::or_null(h.failed_action_id);
    // Null means that no index was recorded; an index of 0 goes out as the number 0.
    j["failed_action_index"] = core::or_null(h.failed_action_index);
    j["error_category"] = core::or_null(h.error_category);
    j["successful_action_count"] = core::or_null(h.successful_action_count);
    return j;
}

// The row id, the run's id and the step index exist only on a stored step; ExecutionStepInput does
// not have them.
ordered_json to_json(const ExecutionStep& s) {
    ordered_json j = ordered_json::object();
    j["id"] = s.id;
    j["execution_id"] = s.execution_id;
    j["step_index"] = s.step_index;
    j["node_id"] = s.node_id;
    j["edge_id"] = core::or_null(s.edge_id);
    j["status"] = s.status;
    j["error_message"] = core::or_null(s.error_message);
    j["timestamp"] = s.timestamp;
    return j;
}

ordered_json to_json(const ExecutionStats& s) {
    ordered_json j = ordered_json::object();
    j["total_executions"] = s.total_executions;
    j["successful_executions"] = s.successful_executions;
    // Stopped runs are in neither count, so the two need not add up to the total: 7 successful and
    // 2 failed out of 10 leaves one stopped.
    j["failed_executions"] = s.failed_executions;
    j["success_rate"] = s.success_rate;
    j["most_used_macro"] = core::or_null(s.most_used_macro);
    j["last_execution"] = core::or_null(s.last_execution);
    return j;
}

ordered_json to_json(const DailyStats& d) {
    ordered_json j = ordered_json::object();
    j["date"] = d.date;
    j["total_executions"] = d.total_executions;
    j["successful_executions"] = d.successful_executions;
    j["failed_executions"] = d.failed_executions;
    return j;
}

// No failure count is sent, only the runs and the successes among them.
ordered_json to_json(const MacroStats& m) {
    ordered_json j = ordered_json::object();
    j["macro_name"] = m.macro_name;
    j["execution_count"] = m.execution_count;
    j["success_count"] = m.success_count;
    j["last_execution"] = core::or_null(m.last_execution);
    return j;
}

std::expected<ScheduledTask, std::string> read_scheduled_task(const nlohmann::json& v) {
    ScheduledTask t;
    // The 25 is the nine required and sixteen optional calls below. An array argument is matched
    // by position, so the calls must stay in field order: swapping rel_repeat_interval and
    // rel_repeat_count would exchange their values in arrays without an error, while objects would
    // still read correctly.
    core::json_read::FieldCursor c(v, "ScheduledTask", 25);
    c.required("id", t.id);
    c.required("name", t.name);
    c.required("macro_file_path", t.macro_file_path);
    c.required("macro_name", t.macro_name);
    c.required("is_active", t.is_active);
    c.required("task_type", t.task_type);
    c.optional("abs_time", t.abs_time);
    c.optional("abs_start_date", t.abs_start_date);
    c.optional("abs_repeat", t.abs_repeat);
    c.optional("abs_repeat_value", t.abs_repeat_value);
    c.optional("abs_repeat_unit", t.abs_repeat_unit);
    c.optional("abs_repeat_interval", t.abs_repeat_interval);
    c.optional("abs_repeat_count", t.abs_repeat_count);
    c.optional("abs_current_repetition", t.abs_current_repetition);
    c.optional("rel_delay", t.rel_delay);
    c.optional("rel_repeat", t.rel_repeat);
    c.optional("rel_repeat_interval", t.rel_repeat_interval);
    c.optional("rel_repeat_count", t.rel_repeat_count);
    c.optional("rel_current_repetition", t.rel_current_repetition);
    c.optional("last_execution", t.last_execution);
    c.optional("next_execution", t.next_execution);
    // A required field among optional ones: in the array form it is the 22nd value, and the
    // optional values before it must be written as null to hold their places.
    c.required("execution_count", t.execution_count);
    c.optional("failed_executions", t.failed_executions);
    c.required("created_at", t.created_at);
    c.required("updated_at", t.updated_at);
    // Comes before the check below, so that a failure noted at the end of the input is seen too.
    c.finish();
    // The single check for all the calls above; a partly filled task is dropped here.
    if (c.failed()) return std::unexpected(c.error());
    return t;
}

}  // namespace velto::history
