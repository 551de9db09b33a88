// Text recognition of a 600 × 150 area: our whole path (the screen in memory, PNG, the
// private file, tesseract, the text) beside the bare tesseract command on the same image
// file, in one run. Tesseract's own work dominates both; the difference is our share.
//
// The paired benchmark runs the two in turn (A B A B) while busy loops keep every core
// occupied, the bare command with OMP_THREAD_LIMIT=1 as ours runs it; the target is a
// median within 1.3 times the bare command's.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "vision/ocr/ocr.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velto::vision::ocr;

struct Fixture {
    fs::path dir;
    fs::path png;
    std::string base64;
    OcrSetup setup;

    Fixture() {
        char name[] = "/tmp/velto_ocr_bench_XXXXXX";
        dir = ::mkdtemp(name);
        cv::Mat image(150, 600, CV_8UC3, cv::Scalar(255, 255, 255));
        cv::putText(image, "Quick brown fox 42", {20, 95}, cv::FONT_HERSHEY_SIMPLEX, 1.4, cv::Scalar(0, 0, 0), 3,
                    cv::LINE_AA);
        std::vector<std::uint8_t> bytes;
        cv::imencode(".png", image, bytes);
        png = dir / "area.png";
        std::ofstream(png, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        gchar* text = g_base64_encode(bytes.data(), bytes.size());
        base64 = text;
        g_free(text);
        setup = find_setup(dir / "languages");
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OcrArea600x150(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto read = extract_text_from_image({f.base64, "eng", "png"}, f.setup, f.dir);
        if (!read) state.SkipWithError(read.error().to_string().c_str());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_OcrArea600x150)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BareTesseract600x150(benchmark::State& state) {
    Fixture& f = fixture();
    const std::vector<std::string> argv = {f.setup.program.string(), f.png.string(), "stdout", "-l", "eng"};
    for (auto _ : state) {
        auto run = run_program(argv);
        if (!run || run->exit_code != 0) state.SkipWithError("tesseract failed");
        benchmark::DoNotOptimize(run);
    }
}
BENCHMARK(BM_BareTesseract600x150)->Unit(benchmark::kMillisecond)->Iterations(10);

// The bare command, started here with one OpenMP thread and nothing of ours around it.
bool bare_tesseract(const Fixture& f) {
    std::vector<std::string> argv = {f.setup.program.string(), f.png.string(), "stdout", "-l", "eng"};
    std::vector<gchar*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    gchar** env = g_environ_setenv(g_get_environ(), "OMP_THREAD_LIMIT", "1", TRUE);
    gint status = 0;
    const gboolean ran = g_spawn_sync(nullptr, args.data(), env,
                                      static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                      nullptr, nullptr, nullptr, nullptr, &status, nullptr);
    g_strfreev(env);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

// One spinning thread per core, for as long as it lives.
class BusyCores {
public:
    BusyCores() {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
            });
    }
    ~BusyCores() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_OcrBesideBareTesseractOnBusyCores(benchmark::State& state) {
    Fixture& f = fixture();
    using Clock = std::chrono::steady_clock;
    auto ms_since = [](Clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    std::vector<double> ours, bare;
    BusyCores busy;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto read = extract_text_from_image({f.base64, "eng", "png"}, f.setup, f.dir);
        ours.push_back(ms_since(t0));
        if (!read) {
            state.SkipWithError(read.error().to_string().c_str());
            break;
        }
        t0 = Clock::now();
        if (!bare_tesseract(f)) {
            state.SkipWithError("tesseract failed");
            break;
        }
        bare.push_back(ms_since(t0));
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(bare) > 0 ? median(ours) / median(bare) : 0.0;
}
BENCHMARK(BM_OcrBesideBareTesseractOnBusyCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
