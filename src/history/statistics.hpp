#pragma once
// Summaries of the run history, counted by SQL over history rows (a row's execution_count
// is not summed): a row with success 1 is a success, one with success 0 a failure unless
// its error_category is "cancelled" (a run the user stopped, counted in totals only).
// Windows are rolling: N × 86,400,000 ms back from `now`; days are UTC calendar days.
// Also the fixed test rows of the Scheduler dashboard.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/models.hpp"
#include "history/task_repository.hpp"

namespace velto::history {

inline constexpr std::string_view kTestTaskId = "test-task-id";

// Totals, success rate, most used macro and newest run of the window.
Result<ExecutionStats> get_execution_stats_with_pool(Pool& pool, std::int32_t days, std::int64_t now);
// The same totals per UTC day of the window, newest day first; days without a run left out.
Result<std::vector<DailyStats>> get_execution_trends_with_pool(Pool& pool, std::int32_t days, std::int64_t now);
// Row counts per macro name over the whole history, most used first; at most `limit`
// names (0 none, a negative limit every name).
Result<std::vector<MacroStats>> get_macro_usage_stats_with_pool(Pool& pool, std::int32_t limit);
// Run id → last step time − first step time, for the given runs that have steps.
Result<std::map<std::int64_t, std::int64_t>> get_execution_durations_with_pool(Pool& pool,
                                                                               const std::vector<std::int64_t>& ids);
// The test task once, and six test rows per call; answers the command's text.
Result<std::string> insert_test_execution_data_with_pool(Pool& pool, std::int64_t now);
Result<std::string> clear_test_execution_data_with_pool(Pool& pool);

CommandResult<ExecutionStats> get_execution_stats(AppDatabase& database, std::optional<std::int32_t> days);
CommandResult<std::vector<DailyStats>> get_execution_trends(AppDatabase& database, std::int32_t days);
CommandResult<std::vector<MacroStats>> get_macro_usage_stats(AppDatabase& database, std::optional<std::int32_t> limit);
CommandResult<std::map<std::int64_t, std::int64_t>> get_execution_durations(AppDatabase& database,
                                                                            const std::vector<std::int64_t>& ids);
CommandResult<std::string> insert_test_execution_data(AppDatabase& database);
CommandResult<std::string> clear_test_execution_data(AppDatabase& database);

}  // namespace velto::history
