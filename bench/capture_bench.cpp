// Reading a 1920 × 1080 screen on a private Xvfb: the platform's capture through shared
// memory and through XGetImage side by side, the PNG encoding of the result, and the whole
// capture_screen_area command from the dispatcher's entry (capture, PNG, data URL), for the
// whole screen and for a 600 × 150 area. The screen shows a textured window on the root's
// plain background, much as a desktop shows windows.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "command_host.hpp"
#include "core/managed_state.hpp"
#include "dispatch/dispatcher.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "private_desktop.hpp"
#include "vision/capture/capture_commands.hpp"
#include "vision/screenshots/png.hpp"
// Xlib last: its macros clash with the program's names.
#include "painted_window.hpp"

namespace {

using namespace velto;

struct World {
    velto::test::PrivateDesktop desktop{"1920x1080x24"};
    std::unique_ptr<velto::test::PaintedWindow> window;
    bench::CommandHost host;
    dispatch::CommandSet commands;

    World() {
        platform::linux::x11::init_threads();
        platform::linux::x11::install_error_handler();
        window = std::make_unique<velto::test::PaintedWindow>(300, 200, 1280, 720);
        host.platform.screen_capture = bench::must(platform::linux::x11::X11ScreenCapture::open(desktop.display()));
        vision::capture::register_capture_commands(commands);
    }
    static World& get() {
        static World world;
        return world;
    }
};

void capture_with(benchmark::State& state, platform::linux::x11::CaptureTransport transport) {
    World::get();
    auto capture = bench::must(platform::linux::x11::X11ScreenCapture::open({}, transport));
    platform::ScreenImage image;
    bench::must(capture->capture_into({0, 0, 1920, 1080}, image));  // the buffer's first fill: outside the figures
    for (auto _ : state) {
        if (auto done = capture->capture_into({0, 0, 1920, 1080}, image); !done) {
            state.SkipWithError(done.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

void BM_CaptureScreen_SharedMemory(benchmark::State& state) {
    capture_with(state, platform::linux::x11::CaptureTransport::SharedMemory);
}
void BM_CaptureScreen_GetImage(benchmark::State& state) {
    capture_with(state, platform::linux::x11::CaptureTransport::GetImage);
}

void BM_EncodeScreenPng(benchmark::State& state) {
    World& w = World::get();
    auto image = bench::must(w.host.platform.screen_capture->capture({0, 0, 1920, 1080}));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = vision::screenshots::encode_png(image);
        if (!png) {
            state.SkipWithError(png.error().c_str());
            break;
        }
        bytes = png->size();
    }
    state.counters["png_kib"] = static_cast<double>(bytes) / 1024.0;
}

void command(benchmark::State& state, const nlohmann::json& parameters) {
    World& w = World::get();
    dispatch::CommandContext context = w.host.context();
    const dispatch::Entry& entry = *w.commands.find("capture_screen_area");
    const nlohmann::json args = {{"parameters", parameters}};
    for (auto _ : state) {
        auto reply = entry.call(args, context);
        if (!reply) {
            state.SkipWithError(reply.error().dump().c_str());
            break;
        }
        benchmark::DoNotOptimize(reply->size());
    }
}

void BM_CaptureScreenAreaCommand_Full(benchmark::State& state) { command(state, {{"capture_type", "full"}}); }
void BM_CaptureScreenAreaCommand_Area600x150(benchmark::State& state) {
    command(state, {{"capture_type", "area"}, {"x", 400}, {"y", 300}, {"width", 600}, {"height", 150}});
}

}  // namespace

BENCHMARK(BM_CaptureScreen_SharedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureScreen_GetImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeScreenPng)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_CaptureScreenAreaCommand_Full)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureScreenAreaCommand_Area600x150)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
