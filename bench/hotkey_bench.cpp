// From the release of a global hot key to its run's "macro-execution-started", on a private
// Xvfb: the real listener and handler, a deferred ("debounce") combination pressed and let
// go through XTest, a stored macro of one short wait. The keys are held for 100 to 145 ms
// before the release, so the release falls anywhere between two polls of the release watch;
// each press is the only one being watched.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "core/executions.hpp"
#include "core/managed_state.hpp"
#include "desktop/shortcuts/commands.hpp"
#include "desktop/shortcuts/handler.hpp"
#include "dispatch/registry.hpp"
#include "engine/catalogue.hpp"
#include "macros/repository.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_hotkeys.hpp"
#include "platform/platform.hpp"
#include "private_desktop.hpp"
#include "storage/app_database.hpp"

// Last: Xlib's macros (None, Bool) would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using namespace velto;
using Clock = std::chrono::steady_clock;

constexpr const char* kMacroId = "0e0e0e0e-2222-3333-4444-555555555555";

// Notes when each run starts and ends.
class TimingApp : public bench::NullApp {
public:
    explicit TimingApp(std::filesystem::path dir) : dir_(std::move(dir)) {}
    std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json&) override {
        std::lock_guard lock(mutex_);
        if (event == "macro-execution-started") started_ = Clock::now();
        if (event == "macro-execution-completed" || event == "macro-execution-failed" || event == "macro-execution-stopped")
            ++ended_;
        changed_.notify_all();
        return {};
    }
    std::expected<std::filesystem::path, std::string> app_data_dir() const override { return dir_; }

    void reset() {
        std::lock_guard lock(mutex_);
        started_.reset();
    }
    std::optional<Clock::time_point> wait_started(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return started_.has_value(); });
        return started_;
    }
    bool wait_ended(int count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return ended_ >= count; });
    }

private:
    std::filesystem::path dir_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> started_;
    int ended_ = 0;
};

void store_macro(storage::AppDatabase& database) {
    macros::models::Macro m;
    m.id = kMacroId;
    m.name = "Bench";
    m.icon_name = "KivoIcon";
    m.icon_color = "blue";
    m.execution_mode = "debounce";
    macros::models::MacroAction row;
    row.id = "w";
    row.macro_id = kMacroId;
    row.action_type = "wait";
    row.parameters = R"({"duration":1,"unit":"ms"})";
    row.is_enabled = true;
    if (!macros::repository::save_macro_with_actions(database, m, {row})) throw std::runtime_error("cannot store the macro");
}

void BM_HotKeyReleaseToRunStarted(benchmark::State& state) {
    static test::PrivateDesktop desktop;
    platform::linux::x11::init_threads();
    platform::linux::x11::install_error_handler();
    bench::Folder folder;
    TimingApp app(folder.path());
    core::ExecutionManager executions;
    core::PendingDesktopLaunch launch;
    core::NativeShortcutManager shortcuts;
    core::PendingUpdate update;
    platform::Platform os;
    os.hotkeys = platform::linux::x11::create_x11_hotkeys();
    engine::Catalogue catalogue;
    storage::AppDatabase database{app};
    store_macro(database);
    dispatch::CommandContext context{app, executions, launch, shortcuts, update, os, catalogue, database};
    dispatch::CommandSet commands;
    desktop::shortcuts::register_shortcut_commands(commands);

    // Never freed: the listener and the release watches may still call it as the process ends.
    auto* handler = new desktop::shortcuts::HotKeyHandler(engine::RunServices{app, executions, catalogue, &os, database},
                                                          shortcuts, *os.hotkeys, {});
    bench::must(
        os.hotkeys->start([handler](const platform::HotKey& key, platform::HotKeyState s) { handler->on_hot_key(key, s); }));
    auto bound = commands.find("register_native_shortcut")
                     ->call({{"shortcut", "Ctrl+Shift+K"}, {"filePath", kMacroId}, {"fileName", "Bench"}}, context);
    if (!bound) throw std::runtime_error(bound.error().dump());

    ::Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) throw std::runtime_error("cannot open the display");
    const KeyCode keys[] = {XKeysymToKeycode(d, XK_Control_L), XKeysymToKeycode(d, XK_Shift_L), XKeysymToKeycode(d, XK_k)};
    auto send = [&](bool down) {
        for (KeyCode k : keys) XTestFakeKeyEvent(d, k, down ? True : False, CurrentTime);
        XSync(d, False);
    };

    std::vector<double> millis;
    int runs = 0;
    std::fflush(stdout);
    const int saved_stdout = ::dup(1);
    {
        // The handler's log lines go nowhere while it is timed, as for a program started from the desktop.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    for (auto _ : state) {
        app.reset();
        send(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 5 * (runs % 10)));
        send(false);
        const auto released = Clock::now();
        auto started = app.wait_started(std::chrono::seconds(5));
        if (!started) {
            state.SkipWithError("no run started");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(*started - released).count();
        state.SetIterationTime(ms / 1000.0);
        millis.push_back(ms);
        if (!app.wait_ended(++runs, std::chrono::seconds(5))) {
            state.SkipWithError("the run did not end");
            break;
        }
        // Each press is timed alone: the watch of an earlier press, still polling on its
        // own phase, would catch the release sooner than a lone press's watch does.
        while (handler->busy()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The release watches end within 2 s of their press; they use what goes out of scope here.
    while (handler->busy()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::fflush(stdout);
    ::dup2(saved_stdout, 1);
    ::close(saved_stdout);
    XCloseDisplay(d);
    if (millis.empty()) return;
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p90_ms"] = millis[millis.size() * 9 / 10];
    state.counters["max_ms"] = millis.back();
}
BENCHMARK(BM_HotKeyReleaseToRunStarted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
