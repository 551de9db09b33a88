#pragma once
// The Tesseract program and its language data.
//
// Tesseract is found on the search path and always started from an argument vector. Its
// languages live in two folders: the system's (read-only, from the distribution's package)
// and one of this user's under the application-data folder, where downloads go. Each run
// names the folder that holds its language with --tessdata-dir, so a downloaded language is
// used as readily as an installed one.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace velto::vision::ocr {

// The settings key of the time one recognition may take, in seconds; absent (or not a
// positive number): kDefaultTimeLimit.
inline constexpr std::string_view kTimeLimitSetting = "ocr.time_limit_seconds";
inline constexpr std::chrono::milliseconds kDefaultTimeLimit{30'000};

struct OcrSetup {
    std::filesystem::path program;                             // empty: no tesseract on the search path
    std::vector<std::filesystem::path> read_only;              // language folders of the system, in lookup order
    std::filesystem::path download_dir;                        // this user's language folder (may not exist yet)
    std::chrono::milliseconds time_limit = kDefaultTimeLimit;  // a recognition still running then is ended

    // The folders that exist, read-only ones first.
    std::vector<std::filesystem::path> language_folders() const;
};

// The setup of this machine: tesseract from PATH, the distribution's tessdata folder
// (whichever Tesseract release installed it), and `download_dir`.
OcrSetup find_setup(const std::filesystem::path& download_dir);
// This user's language folder, "tessdata" of the application-data folder, for callers
// that have no application at hand (the macro actions); the same folder the commands use.
std::filesystem::path default_download_dir();
// The distribution's tessdata folder, none when Tesseract's data is not installed.
std::optional<std::filesystem::path> find_system_tessdata();

// A language code reaches file names and addresses only when it is not empty and holds
// ASCII letters, digits and "_" alone.
bool is_language_code(std::string_view code);

// The folder holding "{code}.traineddata", none when no folder has it.
std::optional<std::filesystem::path> folder_of_language(const OcrSetup& setup, std::string_view code);

// The program, or System InputInit "Tesseract not found. Please install Tesseract-OCR from …".
std::expected<std::filesystem::path, core::AppError> tesseract_program(const OcrSetup& setup);

struct ChildRun {
    int exit_code = 0;       // the exit status; -1 when ended by a signal
    bool timed_out = false;  // still running at the time limit, and ended then
    std::string out;
    std::string err;
};
// Runs `argv` (argv[0] a path) to its end, or to `time_limit` (zero: none) where it is
// killed, capturing both outputs; the error is the system's reason it could not be started.
// OpenMP programs (tesseract) get one thread: on a busy machine its threads only wait for
// each other (a page that takes 0.7 s on one thread took 6 s on all of them).
std::expected<ChildRun, std::string> run_program(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds time_limit = {});

// A tesseract run as the recognitions make it: the start failure with `context`, a time-out
// as "Tesseract did not finish within {} s and was stopped", a non-zero exit as "Tesseract
// failed: {standard error}"; the standard output otherwise.
std::expected<std::string, core::AppError> run_tesseract(const std::vector<std::string>& argv,
                                                         std::chrono::milliseconds time_limit, std::string_view context);

// Decoded as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
std::string trim(std::string_view text);

}  // namespace velto::vision::ocr
