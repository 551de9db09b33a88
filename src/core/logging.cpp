/*
 * Formats log messages and sends them to standard output and, once a file is open, to the log
 * file. A message is stamped once, formatted separately for each destination with its control
 * characters escaped, and written whole under that destination's lock. The file side is a
 * process-wide sink whose folder and descriptor are atomics set once by init, so readers need no
 * lock to look at them. Until init has succeeded, messages reach standard output only.
 */
#include "core/logging.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "core/files.hpp"
#include "core/log_text.hpp"
#include "core/text.hpp"

namespace velto::core {

namespace {

struct CategoryTexts {
    std::string_view icon;   // 4 characters
    std::string_view label;  // padded to 8
    std::string_view colour;
    std::string_view file_label;
};

// The row order must match the values of LogCategory. A value outside the table falls back to the
// SYSTEM row instead of reading past the end.
const CategoryTexts& texts(LogCategory c) {
    static const CategoryTexts table[] = {
        {"[M] ", "MOUSE   ", "\x1b[32m", "MOUSE"},
        {"[K] ", "KEY     ", "\x1b[32m", "KEY"},
        {"[E] ", "ERROR   ", "\x1b[31m", "ERROR"},
        {"[S] ", "SYSTEM  ", "\x1b[90m", "SYSTEM"},
    };
    auto i = static_cast<std::size_t>(c);
    return table[i < 4 ? i : 3];
}

constexpr std::string_view kReset = "\x1b[0m";

struct Split {
    std::time_t seconds;
    int millis;
};
Split split(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    auto since = t.time_since_epoch();
    // floor rounds down even before the epoch, so the milliseconds stay within 0 to 999: 1.25 s
    // before it becomes second -2 and 750 ms.
    auto secs = floor<seconds>(since);
    auto ms = duration_cast<milliseconds>(since - secs).count();
    return {static_cast<std::time_t>(secs.count()), static_cast<int>(ms)};
}

void write_stdout(std::string_view text) {
    // One locked print so lines of different threads never interleave; flushed at once
    // because the process may end with _exit.
    flockfile(stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

}  // namespace

void Logger::log(LogCategory category, std::string_view message) {
    // One time stamp serves both lines, so the console and file entries of a message show the same
    // moment.
    const auto now = std::chrono::system_clock::now();
    write_stdout(logging::format_console_line(category, message, now));
    auto& sink = logging::process_sink();
    // Checked first so that no file line is formatted while there is no file to take it.
    if (!sink.is_open()) return;
    sink.write(logging::format_file_line(category, message, now));
}

void logging::write_trace_line(std::string_view line) {
    std::string text(line);
    // The line feed is added before the write, so it goes out under the same lock as the line.
    text.push_back('\n');
    write_stdout(text);
}

void Logger::sequence_separator() { write_stdout(logging::kSeparatorLine); }

std::string MouseAction::success_message(std::string_view prefix) const {
    return fmt::format("{} {} click at ({}, {}) successful", prefix, unicode_lower(button), x, y);
}
void MouseAction::log_success(std::string_view prefix) const { Logger::log(LogCategory::Mouse, success_message(prefix)); }

// With prefix "Test", type "Combination" and keys Ctrl and C, this gives "Test combination Ctrl +
// C successful".
std::string KeyboardAction::success_message(std::string_view prefix) const {
    return fmt::format("{} {} {} successful", prefix, unicode_lower(action_type), fmt::join(keys, " + "));
}
void KeyboardAction::log_success(std::string_view prefix) const { Logger::log(LogCategory::Key, success_message(prefix)); }

namespace logging {

std::string format_console_line(LogCategory category, std::string_view message, std::chrono::system_clock::time_point now) {
    const auto& t = texts(category);
    auto [secs, ms] = split(now);
    std::tm tm{};
    // The console time is in UTC, while the file line uses local time. The _r variants fill the
    // caller's own tm, so threads logging together do not share a buffer.
    gmtime_r(&secs, &tm);
    char time_text[16];
    std::snprintf(time_text, sizeof time_text, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return fmt::format("{}[{}] {} {} {}{}\n", t.colour, time_text, t.icon, t.label, escape_control_characters(message),
                       kReset);
}

std::string format_file_line(LogCategory category, std::string_view message, std::chrono::system_clock::time_point now) {
    const auto& t = texts(category);
    auto [secs, ms] = split(now);
    std::tm tm{};
    localtime_r(&secs, &tm);
    char time_text[40];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    std::snprintf(time_text, sizeof time_text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return fmt::format("[{}] {} {}\n", time_text, t.file_label, escape_control_characters(message));
}

std::string escape_control_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\t') {
            out += static_cast<char>(c);
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            out += fmt::format("\\u{:04x}", c);
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

LogSink::~LogSink() {
    int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
    delete directory_.exchange(nullptr);
}

std::expected<void, std::error_code> LogSink::init(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    if (auto made = files::ensure_private_dir(folder); !made) return std::unexpected(made.error());
    std::error_code ec;

    const fs::path current = folder / kLogFileName;
    const fs::path previous = folder / kPreviousLogFileName;
    // A missing file (or one whose size cannot be read) simply starts fresh.
    auto size = fs::file_size(current, ec);
    // A log of exactly 1,000,000 bytes stays in place. Only one older log is kept, and a failed
    // rename ends init before anything is opened.
    if (!ec && size > kRotateAboveBytes) {
        std::error_code ignored;
        fs::remove(previous, ignored);
        fs::rename(current, previous, ec);
        if (ec) return std::unexpected(ec);
    }

    // O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps the descriptor
    // out of programs started later. The mode applies only when the file is created, so an
    // existing one is handled below.
    int fd = ::open(current.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
    // A log an earlier version left readable by everyone.
    if (struct stat st{}; ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077))
        (void)::fchmod(fd, 0600);

    // The folder is published before the descriptor, so a thread that sees the sink open also
    // finds a directory. Whoever loses an exchange still owns its path or descriptor and must
    // release it; init reports success all the same.
    auto* dir = new fs::path(folder);
    const fs::path* expected_dir = nullptr;
    if (!directory_.compare_exchange_strong(expected_dir, dir, std::memory_order_acq_rel)) delete dir;

    int expected_fd = -1;
    if (!fd_.compare_exchange_strong(expected_fd, fd, std::memory_order_acq_rel)) ::close(fd);
    return {};
}

std::optional<std::filesystem::path> LogSink::directory() const {
    const auto* d = directory_.load(std::memory_order_acquire);
    if (d == nullptr) return std::nullopt;
    // Returns a copy; the stored path is never replaced once set and is freed only by the
    // destructor.
    return *d;
}

void LogSink::write(std::string_view line) {
    int fd = fd_.load(std::memory_order_acquire);
    if (fd < 0) return;
    // Keeps lines of different threads apart even if one needs several writes, and keeps flush
    // from running in the middle of a line.
    std::lock_guard lock(write_mutex_);
    (void)files::write_all(fd, line);
}

void LogSink::flush() {
    int fd = fd_.load(std::memory_order_acquire);
    if (fd < 0) return;
    std::lock_guard lock(write_mutex_);
    ::fdatasync(fd);
}

LogSink& process_sink() {
    // Never destroyed: threads may still log while the process ends.
    static LogSink* sink = new LogSink();
    return *sink;
}

std::expected<void, std::error_code> init_file_logging(const std::filesystem::path& folder) {
    return process_sink().init(folder);
}

std::optional<std::filesystem::path> log_directory() { return process_sink().directory(); }

// Empties the stdio buffer first, then asks the system to put the log file's data on disk; without
// an open file only the first step has an effect.
void flush() {
    std::fflush(stdout);
    process_sink().flush();
}

}  // namespace logging
}  // namespace velto::core
