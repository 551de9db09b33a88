// One synthesised click from the dispatcher's entry to the X server: the "left_click" body
// run as the page's call runs it (argument reading, the move, the press and the release,
// each confirmed by the server), on a private Xvfb. The median of the calls is reported as
// median_us.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "command_host.hpp"
#include "core/app.hpp"
#include "core/logging.hpp"
#include "core/managed_state.hpp"
#include "dispatch/dispatcher.hpp"
#include "input/mouse/commands.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"
#include "private_desktop.hpp"

namespace {

using namespace velto;
using namespace velto::dispatch;

struct World {
    velto::test::PrivateDesktop desktop;
    bench::CommandHost host;
    CommandSet commands;

    World() {
        auto pointer = platform::linux::x11::XTestPointer::open(desktop.display());
        if (!pointer) throw std::runtime_error(pointer.error());
        host.platform.pointer = std::move(*pointer);
        input::mouse::register_mouse_commands(commands);
    }
};

void BM_LeftClickFromTheDispatcher(benchmark::State& state) {
    static World w;
    CommandContext context = w.host.context();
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

int main(int argc, char** argv) { return velto::bench::run_with_quiet_stdout(argc, argv); }
