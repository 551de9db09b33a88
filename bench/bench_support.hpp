#pragma once
// What the benchmarks share: a temporary folder of their own, results that must be there
// (a benchmark has no one to report a failure to but its exception), and an application
// that swallows events, for command bodies timed without a shell.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

#include <ext/stdio_filebuf.h>

#include <expected>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>

#include "core/app.hpp"

namespace velto::bench {

class Folder {
public:
    Folder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velto_bench_XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

template <class T>
T must(std::expected<T, std::string> r) {
    if (!r) throw std::runtime_error(r.error());
    return std::move(*r);
}
inline void must(std::expected<void, std::string> r) {
    if (!r) throw std::runtime_error(r.error());
}

class NullApp : public core::App {
public:
    std::expected<void, std::string> emit(std::string_view, const nlohmann::ordered_json&) override { return {}; }
    std::expected<void, std::string> emit_to(std::string_view, std::string_view, const nlohmann::ordered_json&) override {
        return {};
    }
    std::expected<std::filesystem::path, std::string> app_data_dir() const override {
        return std::filesystem::path("/nonexistent");
    }
    void run_on_ui(const std::function<void()>& fn) override { fn(); }
    [[noreturn]] void exit(int code) override { std::exit(code); }
};

// The main of a benchmark whose bodies write lines to standard output, as they do in the
// program: the lines go to /dev/null and the figures to the output the benchmark was given.
// The figures are written through a copy of that output's descriptor, so a log it is
// redirected to keeps what came before and the writer's position moves on past them.
inline int run_with_quiet_stdout(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::fflush(stdout);
    const int figures = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (figures < 0 || null < 0) return 1;
    __gnu_cxx::stdio_filebuf<char> figures_buf(figures, std::ios::out);
    std::ostream out(&figures_buf);
    ::dup2(null, STDOUT_FILENO);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&out);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    out.flush();
    return 0;
}

}  // namespace velto::bench
