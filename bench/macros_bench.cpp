// Costs of the macro library's heavy operations on a real database file:
//   get_all_macros over 10,000 macros of 20 actions each (target: under 50 ms),
//   save_macro_with_actions of one 1,000-action macro (under 20 ms),
//   a batch export then import of 1,000 macros (under 1 s).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "macros/export_import.hpp"
#include "macros/repository.hpp"
#include "storage/database.hpp"
#include "storage/migrations.hpp"

#include "bench_support.hpp"

using namespace velto;

namespace {

using bench::Folder;
using bench::must;

// The migrations run before the pool is handed out, because the statements prepared in fill need
// the macros and macro_actions tables to exist.
storage::PoolHandle open_migrated(const std::filesystem::path& file) {
    auto pool = must(storage::Pool::open(file));
    must(storage::run_migrations(*pool));
    return pool;
}

// Adding i to 100000000000 keeps the last group at twelve digits without padding, so 7 gives a
// last group of 100000000007. This holds for any i from zero up.
std::string macro_id(int i) { return "00000000-0000-4000-8000-" + std::to_string(100000000000 + i); }

// The id is the macro's id with the position appended, so it is unique as long as no position
// repeats within one macro.
macros::models::MacroAction action(const std::string& macro, int position) {
    macros::models::MacroAction a;
    a.id = macro + "-" + std::to_string(position);
    a.macro_id = macro;
    a.action_type = "left_click";
    a.category = "Souris";
    a.parameters = R"({"button":"left","clickType":"simple","delayType":"fixed","fixedDelay":100,"x":640,"y":480})";
    a.description = "Clic gauche";
    a.position = position;
    a.created_at = a.updated_at = 1700000000000;
    return a;
}

// Only updated_at moves with i, one millisecond per macro, so the macros filled in have distinct
// update times but share one creation time.
macros::models::Macro macro(const std::string& id, int i) {
    macros::models::Macro m;
    m.id = id;
    m.name = "Macro " + std::to_string(i);
    m.created_at = 1700000000000;
    m.updated_at = 1700000000000 + i;
    m.tags = "bench";
    m.icon_name = "KivoIcon";
    m.icon_color = "blue";
    m.execution_mode = "debounce";
    return m;
}

// Fills the library in one transaction (the setup is not what is measured).
void fill(const storage::PoolHandle& pool, int macros, int actions_each) {
    auto conn = must(pool->acquire());
    auto tx = must(storage::Transaction::begin(*conn));
    // Both statements are prepared once and bound again for each row. Four of the twelve columns
    // are literals here, so bind_all must give exactly eight values, in the order of the question
    // marks.
    auto insert_macro = must(conn->prepare(
        "INSERT INTO macros (id, name, created_at, updated_at, is_favorite, is_enabled, version, tags, execution_count, "
        "icon_name, icon_color, execution_mode) VALUES (?, ?, ?, ?, 0, 1, 1, ?, 0, ?, ?, ?)"));
    // Ten columns, with is_enabled fixed at 1, leave nine values to bind.
    auto insert_action = must(conn->prepare(
        "INSERT INTO macro_actions (id, macro_id, action_type, category, parameters, description, position, is_enabled, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"));
    for (int i = 0; i < macros; ++i) {
        auto m = macro(macro_id(i), i);
        must(insert_macro.bind_all(
            {m.id, m.name, m.created_at, m.updated_at, m.tags, m.icon_name, m.icon_color, m.execution_mode}));
        must(insert_macro.run());
        // The macro's own row is already in, so no action is inserted ahead of the macro it names.
        for (int k = 0; k < actions_each; ++k) {
            auto a = action(m.id, k);
            must(insert_action.bind_all({a.id, a.macro_id, a.action_type, a.category, a.parameters, a.description,
                                         a.position, a.created_at, a.updated_at}));
            must(insert_action.run());
        }
    }
    // The commit has to come before the checkpoint below, since SQLite refuses to checkpoint on a
    // connection whose write transaction is still open.
    must(tx.commit());
    // A library is not read through the log of its own bulk load: fold it into the file.
    must(conn->execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// Filling 10,000 macros with 20 actions each inserts 200,000 action rows outside the timed loop.
// The library may call this function several times while it settles on an iteration count, and
// each call builds a new database.
void BM_GetAllMacros(benchmark::State& state) {
    Folder folder;
    auto pool = open_migrated(folder.path() / "velto.db");
    fill(pool, 10000, 20);
    for (auto _ : state) {
        auto all = must(macros::repository::get_all_macros_with_pool(pool));
        if (all.size() != 10000 || all.front().actions_count != 20) throw std::runtime_error("unexpected library");
        benchmark::DoNotOptimize(all);
    }
}
BENCHMARK(BM_GetAllMacros)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveMacroWithActions(benchmark::State& state) {
    Folder folder;
    auto pool = open_migrated(folder.path() / "velto.db");
    fill(pool, 1000, 20);  // a library around the macro being saved
    // This id lies outside the range macro_id produces, so it matches none of the filled macros.
    // The first iteration adds the macro, and later ones save over the same ids.
    const std::string id = "11111111-1111-4111-8111-111111111111";
    auto m = macro(id, 0);
    std::vector<macros::models::MacroAction> actions;
    for (int k = 0; k < 1000; ++k) actions.push_back(action(id, k));
    for (auto _ : state) {
        must(macros::repository::save_macro_with_actions_with_pool(pool, m, actions));
    }
}
BENCHMARK(BM_SaveMacroWithActions)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BatchExportThenImport(benchmark::State& state) {
    Folder folder;
    auto pool = open_migrated(folder.path() / "velto.db");
    fill(pool, 1000, 20);
    std::vector<std::string> ids;
    for (int i = 0; i < 1000; ++i) ids.push_back(macro_id(i));
    for (auto _ : state) {
        auto text = must(macros::export_import::export_multiple_macros_to_json_with_pool(pool, ids));
        auto imported = must(macros::export_import::import_multiple_macros_from_json_with_pool(pool, text));
        if (imported.size() != ids.size()) throw std::runtime_error("unexpected import");
        // The deletions are kept out of the measured time. The next round exports the same ids
        // again, so the originals must outlive this loop, which relies on the import giving its
        // copies ids of their own.
        state.PauseTiming();
        for (const auto& id : imported) must(macros::repository::delete_macro_with_pool(pool, id));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BatchExportThenImport)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
