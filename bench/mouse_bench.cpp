// One synthesised click from the dispatcher's entry to the X server: the "left_click" body
// run as the page's call runs it (argument reading, the move, the press and the release,
// each confirmed by the server), on a private Xvfb. The median of the calls is reported as
// median_us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench_support.hpp"
#include "core/app.hpp"
#include "core/executions.hpp"
#include "core/logging.hpp"
#include "core/managed_state.hpp"
#include "dispatch/dispatcher.hpp"
#include "engine/catalogue.hpp"
#include "input/mouse/commands.hpp"
#include "platform/platform.hpp"
#include "private_desktop.hpp"
#include "storage/app_database.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"

namespace {

using namespace velto;
using namespace velto::dispatch;

struct World {
    velto::test::PrivateDesktop desktop;
    bench::NullApp app;
    ExecutionManager executions;
    PendingDesktopLaunch launch;
    NativeShortcutManager shortcuts;
    PendingUpdate update;
    platform::Platform platform;
    engine::Catalogue catalogue;
    storage::AppDatabase database{app};
    CommandSet commands;

    World() {
        auto pointer = platform::x11::XTestPointer::open(desktop.display());
        if (!pointer) throw std::runtime_error(pointer.error());
        platform.pointer = std::move(*pointer);
        input::mouse::register_mouse_commands(commands);
    }
};

void BM_LeftClickFromTheDispatcher(benchmark::State& state) {
    static World w;
    CommandContext context{w.app, w.executions, w.launch, w.shortcuts, w.update, w.platform, w.catalogue, w.database};
    const Entry& entry = *w.commands.find("left_click");
    const nlohmann::json args = {{"x", 200}, {"y", 150}};
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Reply r = Dispatcher::run_body(entry, args, context);
        const auto end = std::chrono::steady_clock::now();
        if (!r) {
            state.SkipWithError(r.error().dump().c_str());
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    if (!us.empty()) {
        std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
        state.counters["median_us"] = us[us.size() / 2];
    }
}
BENCHMARK(BM_LeftClickFromTheDispatcher)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Each click writes its success line to standard output, as it does in the program; the
    // lines go to /dev/null here and the figures to the output the benchmark was given.
    const int figures = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (figures < 0 || null < 0) return 1;
    std::ofstream out("/proc/self/fd/" + std::to_string(figures));
    std::fflush(stdout);
    ::dup2(null, STDOUT_FILENO);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
