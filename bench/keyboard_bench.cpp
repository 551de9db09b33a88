// One synthesised key event, from the entry of the keyboard arm (the catalogue's dispatch of
// a key action) to the event handed to the X server and acknowledged, on a private Xvfb.
// Actions alternate between "down" and "up" of one key, so each dispatch sends one event
// and nothing stays down. The arm's log lines go to /dev/null while it runs, as they do
// for a program started from the desktop.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "actions/arms.hpp"
#include "engine/engine.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "platform/platform.hpp"
#include "private_desktop.hpp"

namespace {

using namespace velto;

class StdoutToNull {
public:
    StdoutToNull() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~StdoutToNull() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

engine::MacroAction key_action(const char* phase) {
    engine::MacroAction a;
    a.id = "k";
    a.action_type = "key_category";
    a.parameters = {{"key", "key:a"}, {"pressType", phase}};
    return a;
}

void BM_KeyEventFromTheArm(benchmark::State& state) {
    static test::PrivateDesktop desktop;
    platform::linux::x11::init_threads();
    platform::linux::x11::install_error_handler();
    engine::Catalogue catalogue;
    actions::attach_action_arms(catalogue);
    platform::Platform platform;
    platform.keyboard = platform::linux::x11::create_xtest_keyboard();
    engine::RunContext ctx{catalogue};
    ctx.platform = &platform;
    const engine::MacroAction down = key_action("down");
    const engine::MacroAction up = key_action("up");
    // The connection opens on the first event: outside the figures.
    if (!catalogue.dispatch(down, ctx) || !catalogue.dispatch(up, ctx)) throw std::runtime_error("no key event");

    std::vector<double> micros;
    micros.reserve(1 << 16);
    {
        StdoutToNull quiet;
        bool pressed = false;
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            auto r = catalogue.dispatch(pressed ? up : down, ctx);
            auto end = std::chrono::steady_clock::now();
            if (!r) {
                state.SkipWithError(r.error().to_string().c_str());
                break;
            }
            pressed = !pressed;
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        if (pressed) (void)catalogue.dispatch(up, ctx);
    }
    platform.keyboard->release_held();
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}
BENCHMARK(BM_KeyEventFromTheArm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
