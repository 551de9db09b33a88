// The back end's share of reading one macro of 100,000 actions into the page, step by step:
// the rows read into records, the records made a reply value, the value written out as the
// reply text the page parses (and, to compare, by the general JSON writer), or as the script
// that carries a reply this large. The whole trip, page to page, is bench/macro_page.sh.
// Each step allocates tens of megabytes: the first iteration pays for fresh memory, which
// on some machines costs more than the work.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/bridge/protocol.hpp"
#include "macros/repository.hpp"
#include "storage/database.hpp"
#include "storage/migrations.hpp"

#include "bench_support.hpp"

using namespace velto;

namespace {

constexpr int kActions = 100000;
const std::string kMacroId = "99999999-0000-4000-8000-000000000001";

using bench::Folder;
using bench::must;

// One database with the large macro, made once for all the steps.
struct Library {
    Folder folder;
    storage::PoolHandle pool;
    Library() {
        pool = must(storage::Pool::open(folder.path() / "velto.db"));
        must(storage::run_migrations(*pool));
        macros::models::Macro m;
        m.id = kMacroId;
        m.name = "Large macro";
        m.created_at = m.updated_at = 1700000000000;
        m.tags = "[]";
        m.icon_name = "KivoIcon";
        m.icon_color = "purple";
        m.execution_mode = "debounce";
        std::vector<macros::models::MacroAction> actions(kActions);
        for (int i = 0; i < kActions; ++i) {
            auto& a = actions[static_cast<std::size_t>(i)];
            std::string n = std::to_string(100000000000 + i);
            a.id = "a0000000-0000-4000-8000-" + n.substr(n.size() - 12);
            a.macro_id = kMacroId;
            a.action_type = "left_click";
            a.category = "Souris";
            a.parameters = R"({"button":"left","clickType":"simple","delayType":"fixed","fixedDelay":100,"x":640,"y":480})";
            a.description = "Clic gauche";
            a.position = i;
            a.position_x = (i % 40) * 120.5;
            a.position_y = (i / 40) * 80.25;
            a.created_at = a.updated_at = 1700000000000;
        }
        must(macros::repository::save_macro_with_actions_with_pool(pool, m, actions));
    }
};

Library& library() {
    static Library lib;
    return lib;
}

void BM_ReadLargeMacro(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        auto m = must(macros::repository::get_macro_with_actions_with_pool(lib.pool, kMacroId));
        if (m.actions.size() != kActions) throw std::runtime_error("unexpected macro");
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_ReadLargeMacro)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LargeMacroReplyValue(benchmark::State& state) {
    auto m = must(macros::repository::get_macro_with_actions_with_pool(library().pool, kMacroId));
    for (auto _ : state) {
        auto value = macros::models::to_json(m);
        benchmark::DoNotOptimize(value);
    }
}
// A second of iterations would be one: the first, in fresh memory, is far the slowest.
BENCHMARK(BM_LargeMacroReplyValue)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// What the command does: the rows read, then made the reply value with their texts moved.
void BM_LargeMacroReadIntoReply(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        auto value = macros::models::to_json(must(macros::repository::get_macro_with_actions_with_pool(lib.pool, kMacroId)));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_LargeMacroReadIntoReply)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void BM_LargeMacroReplyText(benchmark::State& state) {
    auto macro = must(macros::repository::get_macro_with_actions_with_pool(library().pool, kMacroId));
    dispatch::Reply reply = macros::models::to_json(macro);
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = app::bridge::encode_reply(reply);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_LargeMacroReplyText)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What actually crosses for a reply this large: the script that hands it to the page, its
// arrays of like objects written as tables.
void BM_LargeMacroReplyScript(benchmark::State& state) {
    auto macro = must(macros::repository::get_macro_with_actions_with_pool(library().pool, kMacroId));
    dispatch::Reply reply = macros::models::to_json(macro);
    std::size_t size = 0;
    for (auto _ : state) {
        auto script = app::bridge::settle_script(reply, "1");
        if (!script) throw std::runtime_error("the reply would go as text");
        size = script->size();
        benchmark::DoNotOptimize(script);
    }
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_LargeMacroReplyScript)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What the command thread does for the page now: the rows read, and the script written
// straight from them (macro_models::streamed_json), no reply value built.
void BM_LargeMacroStreamedScript(benchmark::State& state) {
    auto& lib = library();
    std::size_t size = 0;
    for (auto _ : state) {
        auto streamed =
            macros::models::streamed_json(must(macros::repository::get_macro_with_actions_with_pool(lib.pool, kMacroId)));
        auto script = app::bridge::settle_script(*streamed, "1");
        if (!script) throw std::runtime_error("the reply would go as text");
        size = script->size();
        benchmark::DoNotOptimize(script);
    }
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_LargeMacroStreamedScript)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// What it did before: the rows read, made the reply value, and the value written as the script.
void BM_LargeMacroBuiltScript(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        dispatch::Reply reply =
            macros::models::to_json(must(macros::repository::get_macro_with_actions_with_pool(lib.pool, kMacroId)));
        auto script = app::bridge::settle_script(reply, "1");
        benchmark::DoNotOptimize(script);
    }
}
BENCHMARK(BM_LargeMacroBuiltScript)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// The same text from the general writer, which the reply was written with before.
void BM_LargeMacroGeneralWriter(benchmark::State& state) {
    auto value =
        macros::models::to_json(must(macros::repository::get_macro_with_actions_with_pool(library().pool, kMacroId)));
    for (auto _ : state) {
        std::string text = app::bridge::to_script_json(value);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_LargeMacroGeneralWriter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
