/*
 * Turns the rows of execution_history, execution_steps and scheduled_tasks into dashboard figures
 * by letting SQL do the grouping and counting, then decoding each result column by column. Each
 * query lives in a _with_pool function that takes the pool, and the current time where it needs
 * one, as arguments. The functions at the end taking an AppDatabase read the clock, fill in
 * defaults and run the matching query through on_shared_pool. The first decoding or query error
 * ends a call, so no half-filled result is returned. Two further functions add and remove a fixed
 * set of test rows under kTestTaskId.
 */
#include "history/statistics.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>
#include <utility>

#include "storage/util.hpp"

namespace velto::history {

namespace {

// 24 × 60 × 60 × 1000 milliseconds, matching the millisecond timestamps stored with the runs.
constexpr std::int64_t kDayMs = 86'400'000;

// The one counting rule of every statistic, as SQL.
#define VELTO_SUCCESS_SQL "SUM(CASE WHEN success = 1 THEN 1 ELSE 0 END)"
// COALESCE is needed because NULL <> 'cancelled' yields NULL in SQL, which would send a failure
// without a category to the ELSE branch and leave it uncounted.
#define VELTO_FAILED_SQL "SUM(CASE WHEN success = 0 AND COALESCE(error_category, '') <> 'cancelled' THEN 1 ELSE 0 END)"

// The queries compare with >=, so a run exactly on the boundary is inside. With days = 30 the
// window opens 2,592,000,000 ms before now; a negative number of days puts the start after now.
std::int64_t window_start(std::int32_t days, std::int64_t now) {
    // 32-bit days times a day's milliseconds stays far inside 64 bits.
    return now - static_cast<std::int64_t>(days) * kDayMs;
}

// A SUM over no row is NULL; it counts as none.
Result<std::int64_t> count_column(const Row& row, std::string_view column) {
    auto v = row.opt_int64(column);
    if (!v) return std::unexpected(std::move(v.error()));
    return v->value_or(0);
}

// Each pair is days before now and the execution_count to store. Statistics count rows, so these
// six add 6 to a total, not the 146 their second numbers sum to.
constexpr std::array<std::pair<std::int64_t, std::int64_t>, 6> kTestRuns = {
    {{6, 12}, {5, 3}, {4, 40}, {3, 31}, {2, 8}, {1, 52}}};

}  // namespace

Result<ExecutionStats> get_execution_stats_with_pool(Pool& pool, std::int32_t days, std::int64_t now) {
    const std::int64_t since = window_start(days, now);
    // Aggregates without GROUP BY give one row even when no run matches: COUNT is then 0 while the
    // sums and MAX are NULL, which is why they are read through optional readers.
    auto totals = pool.query_one(
        "SELECT COUNT(*) AS total_executions, " VELTO_SUCCESS_SQL " AS successful_executions, " VELTO_FAILED_SQL
        " AS failed_executions, MAX(timestamp) AS last_execution FROM execution_history WHERE timestamp >= ?",
        {since});
    if (!totals) return std::unexpected(std::move(totals.error()));
    ExecutionStats s;
    if (*totals) {
        const Row& r = **totals;
        auto total = count_column(r, "total_executions");
        auto ok = count_column(r, "successful_executions");
        auto failed = count_column(r, "failed_executions");
        auto last = r.opt_int64("last_execution");
        if (!total) return std::unexpected(std::move(total.error()));
        if (!ok) return std::unexpected(std::move(ok.error()));
        if (!failed) return std::unexpected(std::move(failed.error()));
        if (!last) return std::unexpected(std::move(last.error()));
        // Assignments start after all four columns have decoded. A NULL MAX carries over as an
        // absent last_execution, which keeps "no run yet" distinct from a run at time 0.
        s.total_executions = *total;
        s.successful_executions = *ok;
        s.failed_executions = *failed;
        s.last_execution = *last;
    }
    // Cancelled runs are left out of the divisor. With 8 successes, 2 failures and 3 cancelled
    // runs the total is 13 but the rate is 8 / 10 × 100 = 80. When nothing was decided the rate is
    // 0, avoiding a division by zero.
    const std::int64_t decided = s.successful_executions + s.failed_executions;
    s.success_rate = decided > 0 ? static_cast<double>(s.successful_executions) / static_cast<double>(decided) * 100.0 : 0.0;

    // GROUP BY returns no row for an empty window, so most_used_macro then stays unset. Names with
    // equal run counts have no second sort key, so which of them comes first is not fixed.
    auto top = pool.query_one(
        "SELECT macro_name, COUNT(*) AS runs FROM execution_history WHERE timestamp >= ? GROUP BY macro_name "
        "ORDER BY runs DESC LIMIT 1",
        {since});
    if (!top) return std::unexpected(std::move(top.error()));
    if (*top) {
        auto name = (*top)->text("macro_name");
        if (!name) return std::unexpected(std::move(name.error()));
        s.most_used_macro = std::move(*name);
    }
    return s;
}

// Dividing by 1000 turns milliseconds into the seconds that 'unixepoch' expects. The window does
// not start at midnight, so its oldest day can be partial: at 15:00 UTC with days = 1, runs since
// 15:00 yesterday fall under two dates.
Result<std::vector<DailyStats>> get_execution_trends_with_pool(Pool& pool, std::int32_t days, std::int64_t now) {
    // A time beyond the calendar SQLite renders (after year 9999) has no date and no day.
    auto rows =
        pool.query("SELECT DATE(timestamp / 1000, 'unixepoch') AS date, COUNT(*) AS total_executions, " VELTO_SUCCESS_SQL
                   " AS successful_executions, " VELTO_FAILED_SQL
                   " AS failed_executions FROM execution_history WHERE timestamp >= ? GROUP BY date HAVING date IS NOT NULL "
                   "ORDER BY date DESC",
                   {window_start(days, now)});
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<DailyStats> out;
    out.reserve(rows->size());
    for (const Row& r : *rows) {
        DailyStats d;
        auto date = r.text("date");
        auto total = count_column(r, "total_executions");
        auto ok = count_column(r, "successful_executions");
        auto failed = count_column(r, "failed_executions");
        if (!date) return std::unexpected(std::move(date.error()));
        if (!total) return std::unexpected(std::move(total.error()));
        if (!ok) return std::unexpected(std::move(ok.error()));
        if (!failed) return std::unexpected(std::move(failed.error()));
        d.date = std::move(*date);
        d.total_executions = *total;
        d.successful_executions = *ok;
        d.failed_executions = *failed;
        out.push_back(std::move(d));
    }
    return out;
}

// Cancelled runs are part of execution_count but not of success_count, so the difference between
// the two is not the number of failures.
Result<std::vector<MacroStats>> get_macro_usage_stats_with_pool(Pool& pool, std::int32_t limit) {
    auto rows = pool.query("SELECT macro_name, COUNT(*) AS execution_count, " VELTO_SUCCESS_SQL
                           " AS success_count, MAX(timestamp) AS last_execution FROM execution_history "
                           "GROUP BY macro_name ORDER BY execution_count DESC LIMIT ?",
                           {limit});
    if (!rows) return std::unexpected(std::move(rows.error()));
    std::vector<MacroStats> out;
    out.reserve(rows->size());
    for (const Row& r : *rows) {
        MacroStats m;
        auto name = r.text("macro_name");
        auto count = count_column(r, "execution_count");
        auto ok = count_column(r, "success_count");
        auto last = r.opt_int64("last_execution");
        if (!name) return std::unexpected(std::move(name.error()));
        if (!count) return std::unexpected(std::move(count.error()));
        if (!ok) return std::unexpected(std::move(ok.error()));
        if (!last) return std::unexpected(std::move(last.error()));
        m.macro_name = std::move(*name);
        m.execution_count = *count;
        m.success_count = *ok;
        m.last_execution = *last;
        out.push_back(std::move(m));
    }
    return out;
}

// Ids without steps are missing from the map rather than mapped to 0; a run with a single step
// gets 0. A repeated id does no harm, since IN matches it once and GROUP BY gives one row per run.
Result<std::map<std::int64_t, std::int64_t>> get_execution_durations_with_pool(Pool& pool,
                                                                               const std::vector<std::int64_t>& ids) {
    std::map<std::int64_t, std::int64_t> out;
    // An empty list would otherwise build "IN ()" and query for nothing.
    if (ids.empty()) return out;
    std::string marks;
    marks.reserve(ids.size() * 3);
    std::vector<storage::Param> params;
    params.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Builds one placeholder per id, so three ids give "?, ?, ?". Only these marks are
        // formatted into the SQL; the ids themselves are bound, and their number must equal the
        // number of marks.
        marks += i == 0 ? "?" : ", ?";
        params.emplace_back(ids[i]);
    }
    auto rows = pool.query(fmt::format("SELECT execution_id, MIN(timestamp) AS start_ts, MAX(timestamp) AS end_ts "
                                       "FROM execution_steps WHERE execution_id IN ({}) GROUP BY execution_id",
                                       marks),
                           params);
    if (!rows) return std::unexpected(std::move(rows.error()));
    for (const Row& r : *rows) {
        auto id = r.int64("execution_id");
        auto start = r.int64("start_ts");
        auto end = r.int64("end_ts");
        if (!id) return std::unexpected(std::move(id.error()));
        if (!start) return std::unexpected(std::move(start.error()));
        if (!end) return std::unexpected(std::move(end.error()));
        // Step times come from the clock; a span beyond 64 bits can only be a damaged row.
        std::int64_t span = 0;
        // The builtin returns true when the difference does not fit. MAX is at least MIN, so an
        // overflow can only be upwards and the largest value is the right side to clamp to.
        if (__builtin_sub_overflow(*end, *start, &span)) span = std::numeric_limits<std::int64_t>::max();
        out[*id] = span;
    }
    return out;
}

Result<std::string> insert_test_execution_data_with_pool(Pool& pool, std::int64_t now) {
    // Looking first lets repeated calls share one task row while the runs pile up: two calls leave
    // one task and twelve runs.
    auto existing = pool.query_one("SELECT id FROM scheduled_tasks WHERE id = ?", {kTestTaskId});
    if (!existing) return std::unexpected(std::move(existing.error()));
    if (!*existing) {
        auto made = pool.execute(
            "INSERT INTO scheduled_tasks (id, name, macro_file_path, macro_name, is_active, task_type, "
            "execution_count, failed_executions, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {kTestTaskId, "Test Task", "test.vtq", "test", false, "relative", 0, 0, now, now});
        if (!made) return std::unexpected(std::move(made.error()));
    }
    for (const auto& [days_ago, count] : kTestRuns) {
        auto saved = pool.execute(
            "INSERT INTO execution_history (task_id, task_name, macro_file_path, macro_name, timestamp, success, "
            "execution_count) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {kTestTaskId, "Test Task", "test.vtq", "test", now - days_ago * kDayMs, true, count});
        if (!saved) return std::unexpected(std::move(saved.error()));
    }
    return fmt::format("Inserted {} test execution records", kTestRuns.size());
}

Result<std::string> clear_test_execution_data_with_pool(Pool& pool) {
    // One connection is held for both deletions because the change count belongs to the
    // connection; going through the pool for each step could read the count of another one.
    auto conn = pool.acquire();
    if (!conn) return std::unexpected(std::move(conn.error()));
    if (auto r = (*conn)->execute("DELETE FROM execution_history WHERE task_id = ?", {kTestTaskId}); !r)
        return std::unexpected(std::move(r.error()));
    // Must be read before the next DELETE, which replaces the count.
    const std::int64_t runs = (*conn)->changes();
    if (auto r = (*conn)->execute("DELETE FROM scheduled_tasks WHERE id = ?", {kTestTaskId}); !r)
        return std::unexpected(std::move(r.error()));
    const std::int64_t tasks = (*conn)->changes();
    return fmt::format("Deleted {} test execution records and {} test task", runs, tasks);
}

#undef VELTO_SUCCESS_SQL
#undef VELTO_FAILED_SQL

CommandResult<ExecutionStats> get_execution_stats(AppDatabase& database, std::optional<std::int32_t> days) {
    // The clock is read once, before the pool is asked for, so time spent opening the database
    // does not move the window.
    const std::int64_t now = storage::now_ms();
    return on_shared_pool(database, [&](Pool& p) { return get_execution_stats_with_pool(p, days.value_or(30), now); });
}

CommandResult<std::vector<DailyStats>> get_execution_trends(AppDatabase& database, std::int32_t days) {
    const std::int64_t now = storage::now_ms();
    return on_shared_pool(database, [&](Pool& p) { return get_execution_trends_with_pool(p, days, now); });
}

CommandResult<std::vector<MacroStats>> get_macro_usage_stats(AppDatabase& database, std::optional<std::int32_t> limit) {
    return on_shared_pool(database, [&](Pool& p) { return get_macro_usage_stats_with_pool(p, limit.value_or(10)); });
}

CommandResult<std::map<std::int64_t, std::int64_t>> get_execution_durations(AppDatabase& database,
                                                                            const std::vector<std::int64_t>& ids) {
    // Answers before touching the database, so an empty request succeeds even if the database
    // cannot be opened.
    if (ids.empty()) return std::map<std::int64_t, std::int64_t>{};
    return on_shared_pool(database, [&](Pool& p) { return get_execution_durations_with_pool(p, ids); });
}

CommandResult<std::string> insert_test_execution_data(AppDatabase& database) {
    const std::int64_t now = storage::now_ms();
    return on_shared_pool(database, [&](Pool& p) { return insert_test_execution_data_with_pool(p, now); });
}

CommandResult<std::string> clear_test_execution_data(AppDatabase& database) {
    return on_shared_pool(database, [](Pool& p) { return clear_test_execution_data_with_pool(p); });
}

}  // namespace velto::history
