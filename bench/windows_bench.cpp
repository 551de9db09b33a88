// A window move and a raise from the dispatcher's entry: the "execute_system_action" body
// run as the page's call runs it (argument reading, the restore, the window manager's
// requests, each handled by the server), on a private Xvfb with openbox and a window of
// the benchmark's own. The actions' fixed settle pauses (50 ms after a restore) are part
// of what the page waits for; the *_NoPauses figures give them as zero, so they measure the
// work itself. The median of the calls is reported as median_us.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "command_host.hpp"
#include "core/managed_state.hpp"
#include "dispatch/dispatcher.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_windows.hpp"
#include "private_desktop.hpp"
#include "system/windows/commands.hpp"
#include "x11_test_desktop.hpp"

namespace {

using namespace velto;
using namespace velto::dispatch;

struct World {
    velto::test::PrivateDesktop desktop;
    bool threads = platform::linux::x11::init_threads();
    velto::test::WindowManager wm;
    velto::test::TestClient client;
    bench::CommandHost host;
    CommandSet paused;    // the real 50 ms pauses
    CommandSet unpaused;  // the pauses given as zero
    std::string hwnd;

    World() {
        platform::linux::x11::install_error_handler();
        host.platform.windows = platform::linux::x11::create_x11_windows(desktop.display());
        system::windows::register_windows_commands(paused);
        system::windows::register_windows_commands(unpaused, system::windows::Timing{[](std::uint32_t) {}, {}});
        hwnd = fmt::format("0x{:08X}", client.open_window(100, 100, 300, 200, "bench", true));
    }
};

World& world() {
    static World w;
    return w;
}

nlohmann::json move_params(const std::string& hwnd, int x) {
    return {{"category", "positioning"},
            {"action_type", "move"},
            {"movement_type", "absolute"},
            {"x", x},
            {"y", 120},
            {"hwnd", hwnd},
            {"enable_random_offset", false},
            {"random_offset_min_x", 0},
            {"random_offset_max_x", 0},
            {"random_offset_min_y", 0},
            {"random_offset_max_y", 0}};
}

void run(benchmark::State& state, bool pauses, const char* action) {
    World& w = world();
    CommandContext context = w.host.context();
    const Entry& entry = *(pauses ? w.paused : w.unpaused).find("execute_system_action");
    nlohmann::json moves[2] = {{{"params", move_params(w.hwnd, 100)}}, {{"params", move_params(w.hwnd, 140)}}};
    nlohmann::json raise = {{"params", move_params(w.hwnd, 0)}};
    raise["params"]["category"] = "layers";
    raise["params"]["action_type"] = "bringToFront";
    const bool moving = std::string(action) == "move";
    std::vector<double> us;
    std::size_t i = 0;
    for (auto _ : state) {
        const nlohmann::json& args = moving ? moves[i++ % 2] : raise;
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

void BM_WindowMoveFromTheDispatcher_NoPauses(benchmark::State& state) { run(state, false, "move"); }
void BM_WindowRaiseFromTheDispatcher_NoPauses(benchmark::State& state) { run(state, false, "raise"); }
void BM_WindowMoveFromTheDispatcher(benchmark::State& state) { run(state, true, "move"); }
void BM_WindowRaiseFromTheDispatcher(benchmark::State& state) { run(state, true, "raise"); }
BENCHMARK(BM_WindowMoveFromTheDispatcher_NoPauses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowRaiseFromTheDispatcher_NoPauses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowMoveFromTheDispatcher)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_WindowRaiseFromTheDispatcher)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) { return velto::bench::run_with_quiet_stdout(argc, argv); }
