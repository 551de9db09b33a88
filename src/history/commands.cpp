/*
 * Binds the names of the history commands to handlers that work on the database of the command
 * context. A handler passes its typed arguments to one function of the repository, the statistics
 * or the import, and returns that function's result, turned into JSON where it holds records or a
 * map. Errors pass through unchanged. The handlers capture nothing, so what they share is reached
 * through the context alone.
 */
#include "history/commands.hpp"

#include <string>

#include "history/scheduler_import.hpp"
#include "history/statistics.hpp"
#include "history/task_repository.hpp"

namespace velto::history {

namespace {

using dispatch::CommandContext;
using nlohmann::ordered_json;

// The result is taken by value so that its error can be moved out. On success to_json_list picks
// the to_json overload for T, so a new record type needs such an overload before it can be listed.
// An empty vector becomes an empty array, not null.
template <class T>
CommandResult<ordered_json> as_list(CommandResult<std::vector<T>> r) {
    if (!r) return std::unexpected(std::move(r.error()));
    return to_json_list(*r);
}

// A map goes out as one object; integer keys in decimal text.
template <class K>
CommandResult<ordered_json> as_object(CommandResult<std::map<K, std::int64_t>> r) {
    if (!r) return std::unexpected(std::move(r.error()));
    // Made an object at once, so that an empty map goes out as {} and not as null.
    ordered_json out = ordered_json::object();
    // The map yields its keys in order and ordered_json keeps the order of insertion, so integer
    // keys stay in numeric order: 2 goes out before 10, although "10" sorts first as text.
    for (const auto& [key, value] : *r) {
        // The choice must be made at compile time, because std::to_string does not accept a string
        // key.
        if constexpr (std::is_same_v<K, std::string>) out[key] = value;
        else out[std::to_string(key)] = value;
    }
    return out;
}

}  // namespace

// Optional parameters are handed on as they are, so the called function decides what an absent
// value means.
void register_history_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::History);

    // An empty text for either argument is noted in the returned log and is not an error.
    registry.add("migrate_scheduler_data", [](CommandContext& ctx, const std::string& state, const std::string& history) {
        return scheduler_import::migrate_scheduler_data(ctx.database, state, history);
    });
    // The task argument has its own JSON reader, declared at the end of models.hpp, which takes an
    // object or an array of values.
    registry.add("create_scheduled_task",
                 [](CommandContext& ctx, const ScheduledTask& task) { return create_scheduled_task(ctx.database, task); });
    registry.add("update_scheduled_task",
                 [](CommandContext& ctx, const ScheduledTask& task) { return update_scheduled_task(ctx.database, task); });
    registry.add("delete_scheduled_task", [](CommandContext& ctx, const std::string& task_id) {
        return delete_scheduled_task(ctx.database, task_id);
    });
    registry.add("get_all_scheduled_tasks",
                 [](CommandContext& ctx) { return as_list(get_all_scheduled_tasks(ctx.database)); });

    registry.add("save_execution_history",
                 [](CommandContext& ctx, const std::string& task_id, const std::string& task_name,
                    const std::string& macro_file_path, const std::string& macro_name, std::int64_t timestamp, bool success,
                    std::int64_t execution_count, std::optional<std::string> error_message,
                    std::optional<std::string> failed_action_id, std::optional<std::int64_t> failed_action_index,
                    std::optional<std::string> error_category, std::optional<std::int64_t> successful_action_count) {
                     // Filled by position, so the order must follow the declaration of
                     // NewExecutionHistory. The first four members are all strings, and swapping
                     // two of them would still compile.
                     NewExecutionHistory run{task_id,
                                             task_name,
                                             macro_file_path,
                                             macro_name,
                                             timestamp,
                                             success,
                                             execution_count,
                                             std::move(error_message),
                                             std::move(failed_action_id),
                                             failed_action_index,
                                             std::move(error_category),
                                             successful_action_count};
                     return save_execution_history(ctx.database, run);
                 });
    registry.add("get_execution_history", [](CommandContext& ctx) { return as_list(get_execution_history(ctx.database)); });
    registry.add("get_filtered_execution_history",
                 [](CommandContext& ctx, std::optional<std::int32_t> days, std::optional<bool> success_filter,
                    std::optional<std::string> macro_name_filter, std::optional<std::int32_t> limit,
                    std::optional<std::int32_t> offset) {
                     // Also filled by position: days, limit and offset share one type, so a
                     // swapped pair would go unnoticed by the compiler.
                     HistoryFilter filter{days, success_filter, std::move(macro_name_filter), limit, offset};
                     return as_list(get_filtered_execution_history(ctx.database, filter));
                 });
    registry.add("get_macro_execution_history",
                 [](CommandContext& ctx, const std::string& macro_id, std::optional<std::int32_t> limit) {
                     return as_list(get_macro_execution_history(ctx.database, macro_id, limit));
                 });
    registry.add("delete_execution_entry",
                 [](CommandContext& ctx, std::int64_t id) { return delete_execution_entry(ctx.database, id); });
    registry.add("get_execution_steps", [](CommandContext& ctx, std::int64_t execution_id) {
        return as_list(get_execution_steps(ctx.database, execution_id));
    });
    registry.add("get_execution_durations", [](CommandContext& ctx, const std::vector<std::int64_t>& ids) {
        return as_object(get_execution_durations(ctx.database, ids));
    });
    registry.add("get_last_execution_by_macro",
                 [](CommandContext& ctx) { return as_object(get_last_execution_by_macro(ctx.database)); });
    registry.add("get_last_execution_by_task_id",
                 [](CommandContext& ctx) { return as_object(get_last_execution_by_task_id(ctx.database)); });

    // A single record, so as_list does not fit. The lambda names the parameter type because an
    // overloaded to_json cannot be passed to a template by its bare name.
    registry.add("get_execution_stats", [](CommandContext& ctx, std::optional<std::int32_t> days) {
        return dispatch::map_result(get_execution_stats(ctx.database, days), [](ExecutionStats s) { return to_json(s); });
    });
    // Here days must be given, while get_execution_stats accepts it as optional.
    registry.add("get_execution_trends",
                 [](CommandContext& ctx, std::int32_t days) { return as_list(get_execution_trends(ctx.database, days)); });
    registry.add("get_macro_usage_stats", [](CommandContext& ctx, std::optional<std::int32_t> limit) {
        return as_list(get_macro_usage_stats(ctx.database, limit));
    });
    // Both work on the same database as the other commands, and their results go back without
    // conversion.
    registry.add("insert_test_execution_data", [](CommandContext& ctx) { return insert_test_execution_data(ctx.database); });
    registry.add("clear_test_execution_data", [](CommandContext& ctx) { return clear_test_execution_data(ctx.database); });
}

}  // namespace velto::history
