// The application list with 50 windows open on a private Xvfb, each of its own executable
// (50 copies of sleep, running) with icons of 16, 32 and 48 pixels. Cold: every icon is made
// (a fresh icon cache each time); warm: the "get_running_processes" body as the page's call
// runs it, its icons remembered. The medians are reported as median_ms.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "command_host.hpp"
#include "core/managed_state.hpp"
#include "dispatch/dispatcher.hpp"
#include "platform/linux/x11/x11_window_list.hpp"
#include "private_desktop.hpp"
#include "system/processes/commands.hpp"
#include "system/processes/icon_extraction.hpp"
#include "system/processes/window_enumeration.hpp"
// Xlib's macros come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace velto;
using namespace velto::dispatch;

// Both benchmarks compare the length of the list with this number, so one window too few or too
// many ends the run with an error instead of a time.
constexpr int kWindows = 50;

// Members are built in declaration order, so the private desktop is there before the constructor
// opens its display by name. They go in reverse order after the destructor's body, so the desktop
// outlives the client connection closed there.
struct World {
    velto::test::PrivateDesktop desktop;
    bench::Folder folder;
    bench::CommandHost host;
    CommandSet commands;
    ::Display* client = nullptr;
    std::vector<pid_t> children;

    World() {
        client = XOpenDisplay(desktop.display().c_str());
        if (client == nullptr) throw std::runtime_error("the bench cannot open its display");
        const ::Atom name = XInternAtom(client, "_NET_WM_NAME", False), utf8 = XInternAtom(client, "UTF8_STRING", False);
        const ::Atom pid_atom = XInternAtom(client, "_NET_WM_PID", False), icon = XInternAtom(client, "_NET_WM_ICON", False);
        // The layout of _NET_WM_ICON is width, height, then the pixels, one size after another:
        // 258 + 1026 + 2306 = 3590 items here. They are longs because Xlib reads format 32 data as
        // an array of long, also where a long has 64 bits.
        std::vector<long> icons;
        for (long size : {16L, 32L, 48L}) {
            icons.push_back(size);
            icons.push_back(size);
            // Opaque alpha over a scrambled colour, so neighbouring pixels differ: i = 0 gives
            // 0xFF000000 and i = 1 gives 0xFF3779B1.
            for (long i = 0; i < size * size; ++i)
                icons.push_back(static_cast<long>(0xFF000000ul | (i * 2654435761ul & 0xFFFFFF)));
        }
        const std::string sleep = "/bin/sleep";
        for (int i = 0; i < kWindows; ++i) {
            const auto copy = folder.path() / ("app" + std::to_string(i));
            std::filesystem::copy_file(sleep, copy);
            std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
            // The strings are built before the fork, so the child has only system calls left to
            // make; argv points into their buffers, which must live until execv.
            std::string arg0 = copy.string(), arg1 = "600";
            char* argv[] = {arg0.data(), arg1.data(), nullptr};
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Should the bench die without its destructors, the children go with it.
                ::prctl(PR_SET_PDEATHSIG, SIGTERM);
                ::execv(argv[0], argv);
                ::_exit(127);
            }
            if (pid < 0) throw std::runtime_error("fork failed");
            children.push_back(pid);

            ::Window w = XCreateSimpleWindow(client, DefaultRootWindow(client), i * 10, i * 10, 400, 300, 0, 0, 0);
            const std::string title = "Window " + std::to_string(i);
            XChangeProperty(client, w, name, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                            static_cast<int>(title.size()));
            // Widened first, since Xlib reads a long for a format 32 item and a pid_t is narrower
            // than that on 64-bit Linux.
            const long pid_value = pid;
            XChangeProperty(client, w, pid_atom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&pid_value), 1);
            XChangeProperty(client, w, icon, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(icons.data()), static_cast<int>(icons.size()));
            XMapWindow(client, w);
        }
        // Waits until the server has handled every request above, so the windows and their
        // properties are in place before the window list is created.
        XSync(client, False);
        host.platform.window_list = platform::linux::x11::create_window_list(desktop.display());
        system::processes::register_processes_commands(commands);
    }
    ~World() {
        // Each child is reaped as well as signalled, so none stays behind as a zombie; waitpid
        // blocks until that child has ended.
        for (pid_t pid : children) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        XCloseDisplay(client);
    }
};

World& world() {
    // Built on the first call, which both benchmarks make before their timed loop, and then shared
    // by them, so the setup is in no sample.
    static World w;
    return w;
}

void report_median(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    // Only the middle element has to be in its place, so a full sort is spared; the caller's
    // samples are reordered. With an even count the upper middle is taken: of 1, 2, 3, 4 it is
    // index 2, the 3.
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
}

void BM_RunningProcessesColdIcons(benchmark::State& state) {
    World& w = world();
    std::vector<double> ms;
    for (auto _ : state) {
        // A new cache in each iteration keeps icons from being carried over; it is made before the
        // clock starts, so its construction is not in the sample.
        system::processes::IconCache cache;
        const auto start = std::chrono::steady_clock::now();
        auto listed = system::processes::enumerate_windows(w.host.platform.window_list.get(), cache);
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        if (listed)
            for (const auto& entry : *listed) out.push_back(system::processes::to_json(entry));
        const auto end = std::chrono::steady_clock::now();
        // Checked after the clock has stopped. The order matters: the list must exist and have its
        // full length before its first entry is read.
        if (!listed || listed->size() != kWindows || !(*listed)[0].icon) {
            state.SkipWithError("the windows were not listed with their icons");
            break;
        }
        benchmark::DoNotOptimize(out);
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    report_median(state, ms);
}
BENCHMARK(BM_RunningProcessesColdIcons)->Unit(benchmark::kMillisecond);

void BM_RunningProcessesWarm(benchmark::State& state) {
    World& w = world();
    CommandContext context = w.host.context();
    // The lookup's result is dereferenced unchecked, so it relies on the World constructor having
    // registered the commands.
    const Entry& entry = *w.commands.find("get_running_processes");
    const nlohmann::json args = nlohmann::json::object();
    (void)Dispatcher::run_body(entry, args, context);  // the icons, once
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Reply r = Dispatcher::run_body(entry, args, context);
        const auto end = std::chrono::steady_clock::now();
        // A successful reply is the JSON array of windows, so its size is the number of entries.
        if (!r || r->size() != kWindows) {
            state.SkipWithError("the windows were not listed");
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    report_median(state, ms);
}
BENCHMARK(BM_RunningProcessesWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
