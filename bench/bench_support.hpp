#pragma once
// What the database benchmarks share: a temporary folder of their own, and results that
// must be there (a benchmark has no one to report a failure to but its exception).

#include <stdlib.h>

#include <expected>
#include <filesystem>
#include <stdexcept>
#include <string>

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

}  // namespace velto::bench
