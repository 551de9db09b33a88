// Finding an image on a 1920×1080 desktop-like screen in exact mode, beside one raw grey
// cv::matchTemplate pass on the same pictures (the floor: the search adds the template's
// decoding, the grey conversion, the equalisation and the best spot) and the same search
// written with python3-opencv (bench/matching_cv.py, run once with its own rounds; its
// median is reported as the time of one search). The auto mode is there for comparison: a
// hit it believes at its spot costs one pass more than exact mode's decision alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.hpp"
#include "vision/matching/image_processor.hpp"
#include "vision/matching/tests/ui_screen.hpp"

namespace {

using velto::vision::matching::ImageProcessor;

struct Pictures {
    cv::Mat screen;
    cv::Mat templ;
    std::vector<std::uint8_t> template_png;
    cv::Point centre;

    Pictures() {
        auto ui = velto::vision::matching::test::ui_screen(42);
        screen = ui.bgr;
        const cv::Rect widget = ui.widgets.back();
        const cv::Rect cut(widget.x - 3, widget.y - 3, widget.width + 6, widget.height + 6);
        templ = screen(cut).clone();
        cv::imencode(".png", templ, template_png);
        centre = {cut.x + cut.width / 2, cut.y + cut.height / 2};
        // OpenCV starts its worker threads on the first pass; no benchmark should pay that.
        cv::Mat grey, scores;
        cv::cvtColor(screen, grey, cv::COLOR_BGR2GRAY);
        cv::matchTemplate(grey, grey(cv::Rect(0, 0, 64, 64)), scores, cv::TM_CCOEFF_NORMED);
    }
};

const Pictures& pictures() {
    static const Pictures p;
    return p;
}

void check_found(const velto::vision::matching::TemplateMatch& m) {
    if (!m.found || m.x != pictures().centre.x || m.y != pictures().centre.y)
        throw std::runtime_error("the template was not found at its centre");
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The search and the raw pass take turns, so that a busy machine slows both alike, each
// going first every other round; the medians and their ratio are reported.
void BM_FindImageExactBesideRawPass(benchmark::State& state) {
    const Pictures& p = pictures();
    // The floor at its lowest: the output map keeps its memory from one pass to the next.
    cv::Mat screen_grey, template_grey, scores;
    cv::cvtColor(p.screen, screen_grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(p.templ, template_grey, cv::COLOR_BGR2GRAY);
    std::vector<double> find_ms, raw_ms;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    auto find = [&] {
        const auto t0 = Clock::now();
        auto m = ImageProcessor::find_image_in_memory(p.template_png, p.screen, 0.8, "exact");
        find_ms.push_back(ms(Clock::now() - t0));
        if (!m) throw std::runtime_error(m.error());
        check_found(*m);
    };
    auto raw = [&] {
        const auto t0 = Clock::now();
        cv::matchTemplate(screen_grey, template_grey, scores, cv::TM_CCOEFF_NORMED);
        benchmark::DoNotOptimize(scores.data);
        raw_ms.push_back(ms(Clock::now() - t0));
    };
    bool find_first = true;  // the order changes every round: the second of a pair runs on a warmer cache
    for (auto _ : state) {
        if (find_first) {
            find();
            raw();
        } else {
            raw();
            find();
        }
        find_first = !find_first;
    }
    state.counters["find_ms"] = median(find_ms);
    state.counters["raw_pass_ms"] = median(raw_ms);
    state.counters["ratio"] = median(find_ms) / median(raw_ms);
}
BENCHMARK(BM_FindImageExactBesideRawPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);

void BM_FindImageAuto(benchmark::State& state) {
    const Pictures& p = pictures();
    for (auto _ : state) {
        auto m = ImageProcessor::find_image_in_memory(p.template_png, p.screen, 0.8, "auto");
        if (!m) throw std::runtime_error(m.error());
        check_found(*m);
    }
}
BENCHMARK(BM_FindImageAuto)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_FindImagePythonOpenCv(benchmark::State& state) {
    const Pictures& p = pictures();
    velto::bench::Folder folder;
    const std::string screen_path = (folder.path() / "screen.png").string();
    const std::string template_path = (folder.path() / "template.png").string();
    cv::imwrite(screen_path, p.screen);
    cv::imwrite(template_path, p.templ);
    const std::string command =
        std::string("/usr/bin/python3 ") + VELTO_MATCHING_CV_SCRIPT + " " + screen_path + " " + template_path + " 15";
    for (auto _ : state) {
        std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
        if (!out) throw std::runtime_error("cannot start python3");
        std::array<char, 256> line{};
        if (std::fgets(line.data(), line.size(), out.get()) == nullptr)
            throw std::runtime_error("python3-opencv gave no figure");
        double seconds = 0;
        int x = 0, y = 0;
        if (std::sscanf(line.data(), "%lf %d %d", &seconds, &x, &y) != 3) throw std::runtime_error(line.data());
        if (x != p.centre.x || y != p.centre.y) throw std::runtime_error("python3-opencv found another spot");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FindImagePythonOpenCv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The process's resident memory in MB.
double rss_mb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Memory over repeated searches as the program makes them: each search on a thread of the
// command pool (eight threads, taken in turn), from a fresh full-screen BGRA capture, with
// the PNG of the debug copy a click keeps. The resident size after 400 searches is compared
// with the one after the first 10; the target is less than 20 MB of growth.
void BM_MemoryOverFourHundredSearches(benchmark::State& state) {
    const Pictures& p = pictures();
    cv::Mat bgra;
    cv::cvtColor(p.screen, bgra, cv::COLOR_BGR2BGRA);
    constexpr int kThreads = 8;
    std::mutex m;
    std::condition_variable cv;
    int next = 0, done = 0, asked = 0;
    bool stop = false;
    std::string failure;
    std::vector<std::thread> pool;
    for (int t = 0; t < kThreads; ++t)
        pool.emplace_back([&, t] {
            for (;;) {
                {
                    std::unique_lock l(m);
                    cv.wait(l, [&] { return stop || (next < asked && next % kThreads == t); });
                    if (stop) return;
                    ++next;
                }
                std::vector<std::uint8_t> capture(bgra.total() * 4);
                std::memcpy(capture.data(), bgra.data, capture.size());
                const cv::Mat picture(bgra.rows, bgra.cols, CV_8UC4, capture.data());
                auto found = ImageProcessor::find_image_in_memory(p.template_png, picture, 0.8, "exact");
                std::vector<std::uint8_t> png;
                cv::Mat rgb;
                cv::cvtColor(picture, rgb, cv::COLOR_BGRA2BGR);
                cv::imencode(".png", rgb, png);
                std::lock_guard l(m);
                if (!found || !found->found) failure = "the template was not found";
                ++done;
                cv.notify_all();
            }
        });
    auto run_to = [&](int count) {
        for (int i = asked; i < count; ++i) {
            std::unique_lock l(m);
            ++asked;
            cv.notify_all();
            cv.wait(l, [&] { return done == asked; });
        }
    };
    double after_10 = 0, after_400 = 0;
    for (auto _ : state) {
        run_to(10);
        after_10 = rss_mb();
        run_to(400);
        after_400 = rss_mb();
    }
    {
        std::lock_guard l(m);
        stop = true;
        cv.notify_all();
    }
    for (auto& t : pool) t.join();
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.counters["rss_after_10_mb"] = after_10;
    state.counters["rss_after_400_mb"] = after_400;
    state.counters["growth_mb"] = after_400 - after_10;
}
BENCHMARK(BM_MemoryOverFourHundredSearches)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
