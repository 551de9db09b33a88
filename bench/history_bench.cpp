// Costs of the run history's readers over 100,000 stored runs on a real database file
// (target: each under 100 ms):
//   the History view's first load (get_execution_history, the newest 1,000 runs) and the
//   runs of one macro by name (get_filtered_execution_history),
//   get_execution_stats and get_execution_trends over 30 days, and the usage list.
// Each runs twice: /1 with the full schema, /0 with the statistics indexes dropped, to
// show what they are worth.
//
// The runs spread over the last 60 days across 50 macro names; one in ten failed and one
// in fifty was stopped.

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "history/statistics.hpp"
#include "history/task_repository.hpp"
#include "storage/database.hpp"
#include "storage/migrations.hpp"
#include "storage/util.hpp"

#include "bench_support.hpp"

using namespace velto;

namespace {

using bench::Folder;
using bench::must;

constexpr int kRuns = 100'000;
constexpr std::int64_t kDay = 86'400'000;
// The indexes the statistics use beyond those of the history table itself.
constexpr std::array<const char*, 2> kStatisticsIndexes = {"idx_execution_history_timestamp_outcome",
                                                           "idx_execution_history_macro_name_timestamp"};

struct History {
    Folder folder;
    storage::PoolHandle pool;
    std::int64_t now = 0;
};

void fill(History& h) {
    auto conn = must(h.pool->acquire());
    auto tx = must(storage::Transaction::begin(*conn));
    auto insert = must(
        conn->prepare("INSERT INTO execution_history (task_id, task_name, macro_file_path, macro_name, timestamp, success, "
                      "execution_count, error_message, error_category) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)"));
    const std::int64_t span = 60 * kDay;
    for (int i = 0; i < kRuns; ++i) {
        const std::string macro = std::to_string(i % 50);
        const bool stopped = i % 50 == 7;
        const bool failed = !stopped && i % 10 == 3;
        const std::int64_t at = h.now - span + (span / kRuns) * i + (i * 7919) % 1000;
        must(insert.bind_all({"shortcut_" + macro, "Shortcut: Macro " + macro, "macro_id:" + macro, "Macro " + macro, at,
                              !(stopped || failed),
                              stopped  ? storage::Param("Stopped")
                              : failed ? storage::Param("Window not found")
                                       : nullptr,
                              stopped  ? storage::Param("cancelled")
                              : failed ? storage::Param("element_not_found")
                                       : nullptr}));
        must(insert.run());
    }
    must(tx.commit());
    must(conn->execute_batch("PRAGMA wal_checkpoint(TRUNCATE); ANALYZE;"));
}

// One history per variant, made once: filling 100,000 rows is not what is measured.
History& history(bool with_indexes) {
    static std::array<std::unique_ptr<History>, 2> made;
    auto& slot = made[with_indexes ? 1 : 0];
    if (!slot) {
        slot = std::make_unique<History>();
        slot->pool = must(storage::Pool::open(slot->folder.path() / "velto.db"));
        must(storage::run_migrations(*slot->pool));
        slot->now = storage::now_ms();
        if (!with_indexes)
            for (const char* index : kStatisticsIndexes)
                must(slot->pool->execute(std::string("DROP INDEX IF EXISTS ") + index));
        fill(*slot);
    }
    return *slot;
}

void BM_HistoryFirstPage(benchmark::State& state) {
    History& h = history(state.range(0) != 0);
    for (auto _ : state) {
        auto rows = must(history::get_execution_history_with_pool(*h.pool));
        if (rows.size() != 1000) throw std::runtime_error("unexpected history");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_HistoryFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The runs of one macro by name, as the editor's history tab asks for them.
void BM_FilteredHistoryByName(benchmark::State& state) {
    History& h = history(state.range(0) != 0);
    history::HistoryFilter filter;
    filter.macro_name = "macro 7";
    filter.limit = 1000;
    for (auto _ : state) {
        auto rows = must(history::get_filtered_execution_history_with_pool(*h.pool, filter, h.now));
        if (rows.empty()) throw std::runtime_error("unexpected filtered history");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FilteredHistoryByName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ExecutionStats30Days(benchmark::State& state) {
    History& h = history(state.range(0) != 0);
    for (auto _ : state) {
        auto s = must(history::get_execution_stats_with_pool(*h.pool, 30, h.now));
        if (s.total_executions < 40'000 || !s.most_used_macro) throw std::runtime_error("unexpected stats");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ExecutionStats30Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ExecutionTrends30Days(benchmark::State& state) {
    History& h = history(state.range(0) != 0);
    for (auto _ : state) {
        auto days = must(history::get_execution_trends_with_pool(*h.pool, 30, h.now));
        if (days.size() < 30) throw std::runtime_error("unexpected trends");
        benchmark::DoNotOptimize(days);
    }
}
BENCHMARK(BM_ExecutionTrends30Days)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_MacroUsage(benchmark::State& state) {
    History& h = history(state.range(0) != 0);
    for (auto _ : state) {
        auto top = must(history::get_macro_usage_stats_with_pool(*h.pool, 10));
        if (top.size() != 10) throw std::runtime_error("unexpected usage");
        benchmark::DoNotOptimize(top);
    }
}
BENCHMARK(BM_MacroUsage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
