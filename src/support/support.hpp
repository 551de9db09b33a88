#pragma once
// Shared pieces of the support commands: the tail of the log, the masking of the user's
// home folder in texts handed to the page, opening the logs folder and the diagnostic report.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velto::support {

inline constexpr std::size_t kReadLogsLines = 3000;
inline constexpr std::size_t kFrontendMessageChars = 2000;
inline constexpr std::size_t kReportLogLines = 80;
inline constexpr std::string_view kProfileMask = "%USERPROFILE%";

// The last n pieces of the text split at "\n" (a final "\n" gives a last, empty piece),
// joined with "\n".
std::string tail_lines(std::string_view text, std::size_t n);

// The same for a file, reading only as much of its end as the lines need. Missing file:
// none. Other failures and text that is not UTF-8: "Failed to read {path}: {error}".
std::expected<std::optional<std::string>, std::string> read_file_tail(const std::filesystem::path& file, std::size_t n);

// The user's home folder ($HOME, else the password database), without trailing slashes;
// none when it is unknown or is the root folder (masking "/" would mask every path).
std::optional<std::string> user_profile_path();

// Every occurrence of the profile path (exact, case-sensitive) becomes "%USERPROFILE%".
std::string redact_user_paths(std::string text, const std::optional<std::string>& profile);

// One page error as a single log line: "[interface] {context}: {message}" or
// "[interface] {message}"; the message cut to 2000 characters; line breaks written as
// "\r" and "\n" so the page cannot start lines of its own in the log.
std::string frontend_error_line(const std::optional<std::string>& context, std::string_view message);

// Opens a folder with the desktop's default handler for folders (a file manager), without
// waiting for it; the handler's own reason when none can be started.
std::expected<void, std::string> open_with_default_handler(const std::filesystem::path& folder);

// The size of the database file: "{:.1} MB" (in units of 1,048,576 bytes), or "not found".
std::string database_size_text(const std::filesystem::path& file);

// The primary monitor in physical pixels and the desktop's scale factor:
// "{width}x{height} at {scale × 100, whole}%"; "unknown" without a primary monitor.
struct DisplayFacts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scale = 1.0;
};
std::string display_text(const std::optional<DisplayFacts>& display);

// "Linux {kernel release} ({architecture})", or "linux ({architecture})" when the kernel
// cannot be asked.
std::string system_text();

// The last 80 lines of the log, or "(no log lines yet)" when there are none (no log folder,
// a file that cannot be read, or only white space).
std::string report_log_lines(const std::optional<std::filesystem::path>& log_folder);

struct ReportFacts {
    std::string version;
    std::string profile;  // the build's profile, "release" or "debug"
    std::string system;
    std::string web_engine;  // the WebKitGTK version, "unknown" when it cannot be read
    std::string display;
    std::string data_folder;
    std::string database;
    std::string log_lines;
};
// The report's text, one fact a line, then the log lines, ending with a line feed.
std::string diagnostic_report(const ReportFacts& facts);

}  // namespace velto::support
