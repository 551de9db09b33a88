// What the engine itself costs: the run loop's work per action with arms that do nothing
// and a clock that does not wait (the fixed pauses between actions left out), and how
// closely a 100 ms wait, sliced to notice a stop, ends on time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/engine.hpp"

namespace {

using namespace velto;
using namespace velto::engine;

// Reports a wait as completed at once, yet still answers false for a cancelled token, so the run
// loop's stop check behaves as it does with a real clock.
class NoWaiting final : public Pacing {
public:
    void pause(std::uint64_t) override {}
    bool sleep_unless_cancelled(const CancelToken& cancel, std::uint64_t) override { return !cancel.is_cancelled(); }
};

// Both the length of the list and the divisor of per_action; the two must agree for the figure to
// be per action.
constexpr int kActions = 100;

void BM_RunLoopPerAction(benchmark::State& state) {
    Catalogue catalogue;
    // The list's left_click actions end here. Touching the parameters keeps the compiler from
    // dropping them as unused.
    catalogue.attach(Arm::Mouse, [](const MacroAction& a, RunContext&) -> ActionResult {
        benchmark::DoNotOptimize(a.parameters);
        return core::CommandResponse::make_success(core::ActionType::MouseClick, "clicked");
    });
    NoWaiting clock;
    std::size_t events = 0;
    RunContext ctx{catalogue, CancelToken(std::make_shared<std::atomic<bool>>(false))};
    ctx.events = [&](std::string_view, const nlohmann::ordered_json& payload) {
        benchmark::DoNotOptimize(payload);
        ++events;
    };
    // The context keeps only a pointer, so the clock has to outlive every run.
    ctx.pacing = &clock;

    std::vector<MacroAction> list;
    for (int i = 0; i < kActions; ++i) {
        MacroAction a;
        // The sum always has twelve digits, so each id is distinct and has the 36 characters of a
        // UUID: i = 7 ends in 100000000007.
        a.id = "3f0c2a54-8d1e-4b6f-9a7c-" + std::to_string(100000000000 + i);
        a.action_type = "left_click";
        a.parameters = {{"x", 640}, {"y", 360}, {"clickCount", 1}, {"button", "left"}};
        list.push_back(std::move(a));
    }
    for (auto _ : state) {
        auto r = run_actions(list, ctx);
        benchmark::DoNotOptimize(r);
    }
    // The rate multiplies kActions by the iterations and divides by the time; the inversion makes
    // it seconds per action. 1,000 iterations in 0.2 s are 500,000 actions per second, shown as 2
    // µs.
    state.counters["per_action"] =
        benchmark::Counter(kActions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_RunLoopPerAction)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_WaitAccuracy100ms(benchmark::State& state) {
    constexpr int kSamples = 100;
    const CancelToken cancel(std::make_shared<std::atomic<bool>>(false));
    std::vector<double> late_ms;
    for (auto _ : state) {
        // Only the last iteration's samples would survive, which is why the benchmark is
        // registered with a single one.
        late_ms.clear();
        for (int i = 0; i < kSamples; ++i) {
            const auto start = std::chrono::steady_clock::now();
            sleep_unless_cancelled(cancel, 100);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            late_ms.push_back(took.count() - 100.0);
        }
    }
    std::sort(late_ms.begin(), late_ms.end());
    // Takes the sample at the rounded-down rank, so the list must be sorted first. With 100
    // samples, 0.50 gives index 49 and 0.99 gives index 98.
    auto at = [&](double q) { return late_ms[static_cast<std::size_t>(q * (late_ms.size() - 1))]; };
    state.counters["late_p50_ms"] = at(0.50);
    state.counters["late_p99_ms"] = at(0.99);
    state.counters["late_max_ms"] = late_ms.back();
    // The smallest lateness: negative only if some wait ended before its 100 ms.
    state.counters["early_min_ms"] = late_ms.front();
}
// One iteration is already 100 waits of 100 ms, about ten seconds.
BENCHMARK(BM_WaitAccuracy100ms)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
