/*
 * Finds the tesseract program and its language folders, and runs the program as a child process
 * under a time limit. find_setup records the paths; whether the folders and the program still
 * exist is checked when they are used. run_program starts any command and collects its output,
 * error text and exit code, and run_tesseract turns those into either the output or an AppError.
 * Language codes are checked here before they become file names.
 */
#include "vision/ocr/tesseract.hpp"

#include <fmt/format.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <system_error>

namespace velto::vision::ocr {

namespace fs = std::filesystem;

namespace {

// With the error_code form, a path that is missing or cannot be read counts as no folder instead
// of throwing.
bool is_dir(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

}  // namespace

// The order sets the priority: the read-only folders come before the download folder. The disk is
// asked on each call, so a folder created by a download is found without a new setup.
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
    // Release 5 is taken at once if present; the others are compared only without it.
    if (is_dir(base / "5" / "tessdata")) return base / "5" / "tessdata";
    std::vector<fs::path> releases;
    std::error_code ec;
    // If base does not exist, the constructor sets ec and the loop body never runs.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        if (is_dir(it->path() / "tessdata")) releases.push_back(it->path() / "tessdata");
    }
    // Paths compare as text here, so 4.00 loses to 4.1.
    if (!releases.empty()) return *std::max_element(releases.begin(), releases.end());
    for (const char* dir : {"/usr/share/tessdata", "/usr/local/share/tessdata"}) {
        if (is_dir(dir)) return fs::path(dir);
    }
    return std::nullopt;
}

OcrSetup find_setup(const fs::path& download_dir) {
    OcrSetup setup;
    // GLib allocates the returned string, so it is copied and then freed. If nothing is found,
    // program stays empty and tesseract_program reports it later.
    if (gchar* found = g_find_program_in_path("tesseract")) {
        setup.program = found;
        g_free(found);
    }
    if (auto system = find_system_tessdata()) setup.read_only.push_back(*system);
    setup.download_dir = download_dir;
    return setup;
}

// Without '/' and '.', a code cannot lead out of its folder or change the file's extension. '+' is
// refused as well, so "eng+fra" does not pass as one code.
bool is_language_code(std::string_view code) {
    if (code.empty()) return false;
    return std::all_of(code.begin(), code.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
    });
}

// Returns the folder rather than the file, since that is what --tessdata-dir takes. If several
// folders hold the language, the first one wins.
std::optional<fs::path> folder_of_language(const OcrSetup& setup, std::string_view code) {
    if (!is_language_code(code)) return std::nullopt;
    const std::string file = std::string(code) + ".traineddata";
    for (const fs::path& dir : setup.language_folders()) {
        std::error_code ec;
        if (fs::exists(dir / file, ec)) return dir;
    }
    return std::nullopt;
}

std::expected<fs::path, core::AppError> tesseract_program(const OcrSetup& setup) {
    std::error_code ec;
    if (setup.program.empty() || !fs::exists(setup.program, ec)) {
        return std::unexpected(core::AppError::input_init(
            "Tesseract not found. Please install Tesseract-OCR from https://tesseract-ocr.github.io/tessdoc/Installation.html"));
    }
    return setup.program;
}

// The first element must be a path to the program, as PATH is not searched. A limit of zero or
// less means no limit. An error is returned only if the start fails; a non-zero exit is still a
// ChildRun.
std::expected<ChildRun, std::string> run_program(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds time_limit) {
    std::vector<gchar*> args;
    args.reserve(argv.size() + 1);
    // These pointers borrow the strings of argv, which must stay unchanged until the spawn; GLib
    // expects a null pointer at the end.
    for (const std::string& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
    args.push_back(nullptr);
    // The variable is set in a copy of the environment, so only the child is held to one OpenMP
    // thread. g_environ_setenv takes over the array and returns the one to free.
    gchar** env = g_environ_setenv(g_get_environ(), "OMP_THREAD_LIMIT", "1", TRUE);
    GPid pid = 0;
    gint out_fd = -1, err_fd = -1;
    GError* error = nullptr;
    // The flag leaves the child to be reaped here; otherwise waitpid below could not get its exit
    // status.
    const gboolean started = g_spawn_async_with_pipes(nullptr, args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                                      &pid, nullptr, &out_fd, &err_fd, &error);
    g_strfreev(env);
    if (!started) {
        std::string reason = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return std::unexpected(std::move(reason));
    }
    ChildRun run;
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    // Both pipes are watched together: reading one to its end first could leave the child blocked
    // on the other once that is full.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_fds = 2;
    char buffer[65536];
    while (open_fds > 0) {
        int wait_ms = -1;
        if (time_limit.count() > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                run.timed_out = true;
                break;
            }
            // The cast dropped the fraction, so 1 ms is added to avoid waking just before the
            // deadline: 12.7 ms left waits 13. The cap keeps the value within an int; a longer
            // limit just goes round the loop again.
            wait_ms = static_cast<int>(std::min<long long>(left.count() + 1, 60'000));
        }
        const int ready = ::poll(fds, 2, wait_ms);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                // A hang-up can be signalled while data is still in the pipe, so reading goes on
                // until read returns 0.
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll ignores negative descriptors, so a closed pipe can stay in the array; the
                // last loop skips it too and does not close it twice.
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    if (run.timed_out) ::kill(pid, SIGKILL);  // our own child, not yet reaped: the pid is still its
    for (pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    g_spawn_close_pid(pid);
    // A child ended by a signal has no exit code and gets -1, which run_tesseract treats as a
    // failure.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::expected<std::string, core::AppError> run_tesseract(const std::vector<std::string>& argv,
                                                         std::chrono::milliseconds time_limit, std::string_view context) {
    auto run = run_program(argv, time_limit);
    if (!run) return std::unexpected(core::with_context(std::string(context), run.error()));
    // Tested before the exit code, because a child killed at the limit normally ends with -1 and
    // would be reported as an ordinary failure.
    if (run->timed_out) {
        return std::unexpected(core::AppError::input_init(fmt::format("Tesseract did not finish within {} s and was stopped",
                                                                      std::chrono::duration<double>(time_limit).count())));
    }
    if (run->exit_code != 0) {
        return std::unexpected(core::AppError::input_init(fmt::format("Tesseract failed: {}", utf8_lossy(run->err))));
    }
    return std::move(run->out);
}

// Invalid bytes become the replacement character, so the text can go into JSON and messages.
std::string utf8_lossy(std::string_view bytes) {
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string text(valid);
    g_free(valid);
    return text;
}

// The form feed matters because tesseract can end a page with one: "Hello\n\f" becomes "Hello". A
// text of white space alone becomes empty.
std::string trim(std::string_view text) {
    const auto space = [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
    };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace velto::vision::ocr
