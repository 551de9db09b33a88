// Text recognition of a 600 × 150 area: our whole path (the screen in memory, PNG, the
// private file, tesseract, the text) beside the bare tesseract command on the same image
// file, in one run. Tesseract's own work dominates both; the difference is our share.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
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
        std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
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

}  // namespace

BENCHMARK_MAIN();
