// What the graph runner itself costs: one node visit of a walk whose actions do nothing and
// whose clock does not wait, and a loop of 100,000 visits through an if node whose check
// always holds.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/catalogue.hpp"
#include "engine/pacing.hpp"
#include "graph/document.hpp"
#include "graph/run.hpp"
#include "platform/fake/fake_platform.hpp"

namespace {

using namespace velto;

// Skips the waiting but keeps the answer to a stop: false once the token is cancelled, true
// otherwise.
class NoWaiting final : public engine::Pacing {
public:
    void pause(std::uint64_t) override {}
    bool sleep_unless_cancelled(const engine::CancelToken& cancel, std::uint64_t) override { return !cancel.is_cancelled(); }
};

// Throws on a graph that does not parse, so a mistake in the JSON below ends the benchmark instead
// of timing something else.
graph::MacroGraph read(const std::string& text) {
    auto g = graph::deserialize_graph(text);
    if (!g) throw std::runtime_error(g.error());
    return std::move(*g);
}

// start → loop(n) { click }: 2n + 2 visits.
std::string click_loop(int n) {
    // The start node is visited once, the click n times and the loop n + 1 times, the last visit
    // being the one that finds no iterations left. For n = 500 that is 1 + 500 + 501 = 1,002.
    return R"({"nodes":[{"id":"start","type":"start"},{"id":"l","type":"loop","parameters":{"iterations":)" +
           std::to_string(n) + R"(}},{"id":"c","type":"left_click","parameters":{"x":1,"y":2}}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"l"},
        {"id":"e2","source":"l","sourceHandle":"body","target":"c"},
        {"id":"e3","source":"c","sourceHandle":"next","target":"l","targetHandle":"loop-end"}]})";
}

// start → loop(n) { if [compare_variable, which holds] → true back to the loop }: 3n + 2 visits.
std::string check_loop(int n) {
    // Each iteration visits the loop, the if node and its check. The check hangs off the "check"
    // handle and returns through "check-end"; only then does the if node follow "true" back to the
    // loop.
    return R"({"nodes":[{"id":"start","type":"start"},{"id":"l","type":"loop","parameters":{"iterations":)" +
           std::to_string(n) + R"(}},{"id":"i","type":"if"},{"id":"c","type":"compare_variable"}],"edges":[
        {"id":"e1","source":"start","sourceHandle":"next","target":"l"},
        {"id":"e2","source":"l","sourceHandle":"body","target":"i"},
        {"id":"e3","source":"i","sourceHandle":"check","target":"c"},
        {"id":"e4","source":"c","sourceHandle":"next","target":"i","targetHandle":"check-end"},
        {"id":"e5","source":"i","sourceHandle":"true","target":"l","targetHandle":"loop-end"}]})";
}

// The context points at the clock and the platform beside it, so a Bench must stay where it was
// built: a copy's context would still point into the original.
struct Bench {
    engine::Catalogue catalogue;
    NoWaiting clock;
    platform::fake::FakePlatform platform;
    engine::RunContext context{catalogue, engine::CancelToken(std::make_shared<std::atomic<bool>>(false))};

    Bench() {
        catalogue.attach(engine::Arm::Mouse, [](const engine::MacroAction& a, engine::RunContext&) -> engine::ActionResult {
            benchmark::DoNotOptimize(a.parameters);
            return core::CommandResponse::make_success(core::ActionType::MouseClick, "clicked");
        });
        context.pacing = &clock;
        context.platform = &platform.platform;
        context.events = [](std::string_view, const nlohmann::ordered_json& payload) { benchmark::DoNotOptimize(payload); };
    }

    // Returns the number of recorded steps, one per node visit. An incomplete run throws, so a
    // walk that stopped early cannot pass for a fast one.
    std::size_t run(const graph::MacroGraph& g) {
        auto r = graph::execute_macro_graph(graph::GraphRunEnv{context, nullptr, std::string("bench")}, g);
        if (!r || !r->success) throw std::runtime_error("the benchmark graph did not complete");
        return r->steps.size();
    }
};

void BM_GraphStep(benchmark::State& state) {
    Bench b;
    const graph::MacroGraph g = read(click_loop(500));
    std::size_t visits = 0;
    for (auto _ : state) visits += b.run(g);
    // Seconds per visited node.
    state.counters["per_step"] =
        benchmark::Counter(static_cast<double>(visits), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GraphStep)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HundredThousandCheckSteps(benchmark::State& state) {
    Bench b;
    // 3 × 33,332 + 2 = 99,998 visits, the nearest this graph comes to 100,000 without passing it.
    const graph::MacroGraph g = read(check_loop(33332));
    for (auto _ : state) benchmark::DoNotOptimize(b.run(g));
}
// The time shown is for a whole walk, not for one visit. The iteration count is fixed, so the
// library does not search for one with runs this long.
BENCHMARK(BM_HundredThousandCheckSteps)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
