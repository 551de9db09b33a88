#include "vision/ocr/tesseract.hpp"

#include <glib.h>
#include <sys/wait.h>

#include <algorithm>
#include <system_error>

namespace velto::vision::ocr {

namespace fs = std::filesystem;

namespace {

bool is_dir(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

std::vector<fs::path> OcrSetup::language_folders() const {
    std::vector<fs::path> folders;
    for (const fs::path& dir : read_only) {
        if (is_dir(dir)) folders.push_back(dir);
    }
    if (!download_dir.empty() && is_dir(download_dir)) folders.push_back(download_dir);
    return folders;
}

std::optional<fs::path> find_system_tessdata() {
    // Debian puts the data under the release's own folder (4.00, 5, …); other layouts keep
    // one shared folder.
    const fs::path base = "/usr/share/tesseract-ocr";
    if (is_dir(base / "5" / "tessdata")) return base / "5" / "tessdata";
    std::vector<fs::path> releases;
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_dir(it->path() / "tessdata")) releases.push_back(it->path() / "tessdata");
    }
    if (!releases.empty()) return *std::max_element(releases.begin(), releases.end());
    for (const char* dir : {"/usr/share/tessdata", "/usr/local/share/tessdata"}) {
        if (is_dir(dir)) return fs::path(dir);
    }
    return std::nullopt;
}

OcrSetup find_setup(const fs::path& download_dir) {
    OcrSetup setup;
    if (gchar* found = g_find_program_in_path("tesseract")) {
        setup.program = found;
        g_free(found);
    }
    if (auto system = find_system_tessdata()) setup.read_only.push_back(*system);
    setup.download_dir = download_dir;
    return setup;
}

bool is_language_code(std::string_view code) {
    if (code.empty()) return false;
    return std::all_of(code.begin(), code.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    });
}

std::optional<fs::path> folder_of_language(const OcrSetup& setup, std::string_view code) {
    if (!is_language_code(code)) return std::nullopt;
    const std::string file = std::string(code) + ".traineddata";
    for (const fs::path& dir : setup.language_folders()) {
        std::error_code ec;
        if (fs::exists(dir / file, ec)) return dir;
    }
    return std::nullopt;
}

std::expected<fs::path, AppError> tesseract_program(const OcrSetup& setup) {
    std::error_code ec;
    if (setup.program.empty() || !fs::exists(setup.program, ec)) {
        return std::unexpected(AppError::input_init(
            "Tesseract not found. Please install Tesseract-OCR from https://tesseract-ocr.github.io/tessdoc/Installation.html"));
    }
    return setup.program;
}

std::expected<ChildRun, std::string> run_program(const std::vector<std::string>& argv) {
    std::vector<gchar*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
    args.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const gboolean started = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                                          &err, &status, &error);
    if (!started) {
        std::string reason = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return std::unexpected(std::move(reason));
    }
    ChildRun run;
    run.out = out != nullptr ? out : "";
    run.err = err != nullptr ? err : "";
    g_free(out);
    g_free(err);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string utf8_lossy(std::string_view bytes) {
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string text(valid);
    g_free(valid);
    return text;
}

std::string trim(std::string_view text) {
    const auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace velto::vision::ocr
