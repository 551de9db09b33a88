#pragma once
// One logging entry point for the whole back end. Every call writes one coloured line to
// standard output and, once the log file is open, one plain line to "velto.log".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace velto::core {

enum class LogCategory : std::uint8_t { Mouse, Key, Error, System };

class Logger {
public:
    static void log(LogCategory category, std::string_view message);
    static void info(std::string_view message) { log(LogCategory::System, message); }
    static void warn(std::string_view message) { log(LogCategory::Error, message); }
    static void mouse_success(std::string_view message) { log(LogCategory::Mouse, message); }
    // The blue separator line, on standard output only.
    static void sequence_separator();
};

// Builders of the success lines of input actions.
class LogContext {
public:
    virtual ~LogContext() = default;
    virtual void log_success(std::string_view prefix) const = 0;
};

struct MouseAction : LogContext {
    std::string button;  // "Left", "Right", "Middle", "Movement" …
    std::int32_t x = 0;
    std::int32_t y = 0;

    MouseAction() = default;
    MouseAction(std::string b, std::int32_t px, std::int32_t py) : button(std::move(b)), x(px), y(py) {}
    // "{prefix} {button lower-cased} click at ({x}, {y}) successful"
    std::string success_message(std::string_view prefix) const;
    void log_success(std::string_view prefix) const override;
};

struct KeyboardAction : LogContext {
    std::vector<std::string> keys;
    std::string action_type;  // "Single Key", "Text Input", "Combination"

    KeyboardAction() = default;
    KeyboardAction(std::vector<std::string> k, std::string type) : keys(std::move(k)), action_type(std::move(type)) {}
    // "{prefix} {action type lower-cased} {keys joined by " + "} successful"
    std::string success_message(std::string_view prefix) const;
    void log_success(std::string_view prefix) const override;
};

namespace logging {

inline constexpr std::string_view kLogFileName = "velto.log";
inline constexpr std::string_view kPreviousLogFileName = "velto.previous.log";
// A log larger than this at start-up is moved aside.
inline constexpr std::uintmax_t kRotateAboveBytes = 1'000'000;
inline constexpr std::string_view kSeparatorLine = "\x1b[34m[--------------------------------------]\x1b[0m\n";

// The exact line texts (with their line feed), for a given moment.
std::string format_console_line(LogCategory category, std::string_view message, std::chrono::system_clock::time_point now);
std::string format_file_line(LogCategory category, std::string_view message, std::chrono::system_clock::time_point now);

// The log folder and its open file. Both are set once: a later successful init still
// prepares its own folder and file, then closes that file and keeps the first.
class LogSink {
public:
    LogSink() = default;
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    // Creates the folder (0700, a wider one of ours is tightened), moves a log over the size
    // limit aside, opens the log for appending (0600).
    std::expected<void, std::error_code> init(const std::filesystem::path& folder);
    std::optional<std::filesystem::path> directory() const;
    bool is_open() const { return fd_.load(std::memory_order_acquire) >= 0; }
    // One whole line, written with one write-all call; a failed write is dropped.
    void write(std::string_view line);
    void flush();

private:
    std::atomic<const std::filesystem::path*> directory_{nullptr};
    std::atomic<int> fd_{-1};
    std::mutex write_mutex_;
};

// The process's own sink, used by Logger.
LogSink& process_sink();

std::expected<void, std::error_code> init_file_logging(const std::filesystem::path& folder);
// The log folder once init_file_logging has succeeded.
std::optional<std::filesystem::path> log_directory();
// Pushes the log file to disk; called before the process ends.
void flush();

// A progress line of a command or an action on standard output only, never in the log
// file: written whole beside the logger's lines, and flushed at once.
void write_trace_line(std::string_view line);

}  // namespace logging
}  // namespace velto::core
