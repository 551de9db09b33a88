// Cost of answering a no-op command through the command table: inline (the table and
// reply path alone), and the round trips through the sync lane and the command pool.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "command_host.hpp"
#include "core/app.hpp"
#include "core/managed_state.hpp"
#include "dispatch/dispatcher.hpp"

namespace {

using namespace velto;
using namespace velto::dispatch;

// The dispatcher is declared last, so it is destroyed first, while the table it was built from and
// the host its context refers to still exist.
struct World {
    bench::CommandHost host;
    CommandSet commands;
    std::unique_ptr<Dispatcher> dispatcher;

    // The table is filled before the dispatcher is built from it. The three no-op names each take
    // a different route: is_macro_overlay_visible is answered inline, list_active_executions goes
    // through the sync lane and get_database_path through the pool.
    World() {
        auto noop = [](const Args&, CommandContext&) -> Reply { return nullptr; };
        commands.registry(Family::Window).add("is_macro_overlay_visible", noop);
        commands.registry(Family::Core).add("list_active_executions", noop);
        // A typed body, reading one argument: the adapter's cost.
        commands.registry(Family::Storage)
            .add("get_setting",
                 [](CommandContext&, const std::string& key) -> std::expected<std::string, core::CommandError> {
                     return key;
                 });
        commands.registry(Family::Storage).add("get_database_path", noop);
        dispatcher = std::make_unique<Dispatcher>(commands, host.context());
    }
};

// Built on the first call, then shared by every benchmark of the process, so its set-up is paid
// once and outside the timed loops.
World& world() {
    static World w;
    return w;
}

// One command is in flight at a time, so the figure is the latency of a round trip, not the
// throughput of a lane.
void run_round_trips(benchmark::State& state, std::string_view name) {
    auto& d = *world().dispatcher;
    std::atomic<bool> done{false};
    for (auto _ : state) {
        // Relaxed is enough: the previous reply has already been seen, and the next one is not yet
        // asked for.
        done.store(false, std::memory_order_relaxed);
        d.dispatch(name, nlohmann::json::object(), [&](Reply r) {
            benchmark::DoNotOptimize(r);
            done.store(true, std::memory_order_release);
            done.notify_one();
        });
        // Returns at once if the reply came first, so an early notify is not lost. The acquire
        // pairs with the callback's release.
        done.wait(false, std::memory_order_acquire);
    }
}

void BM_DispatchInline(benchmark::State& state) {
    auto& d = *world().dispatcher;
    for (auto _ : state) {
        d.dispatch("is_macro_overlay_visible", nlohmann::json::object(), [](Reply r) { benchmark::DoNotOptimize(r); });
    }
}
BENCHMARK(BM_DispatchInline);

// Calls the entry directly, past the dispatcher, so the figure holds only the reading of "key",
// the body and the making of the reply. The arguments and the context are built once, before the
// loop.
void BM_TypedBodyOneArgument(benchmark::State& state) {
    auto& w = world();
    const Entry& entry = *w.commands.find("get_setting");
    CommandContext context = w.host.context();
    const nlohmann::json args = {{"key", "theme"}};
    for (auto _ : state) benchmark::DoNotOptimize(entry.call(args, context));
}
BENCHMARK(BM_TypedBodyOneArgument);

void BM_DispatchSyncLaneRoundTrip(benchmark::State& state) { run_round_trips(state, "list_active_executions"); }
BENCHMARK(BM_DispatchSyncLaneRoundTrip);

void BM_DispatchPoolRoundTrip(benchmark::State& state) { run_round_trips(state, "get_database_path"); }
BENCHMARK(BM_DispatchPoolRoundTrip);

void BM_DispatchUnknownName(benchmark::State& state) {
    auto& d = *world().dispatcher;
    for (auto _ : state) benchmark::DoNotOptimize(d.dispatch("no_such_command", nlohmann::json::object(), [](Reply) {}));
}
BENCHMARK(BM_DispatchUnknownName);

}  // namespace

BENCHMARK_MAIN();
