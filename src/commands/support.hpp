#pragma once
// Shared pieces of the support commands: the tail of the log and the masking of the
// user's home folder in texts handed to the page.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velto::commands::support {

inline constexpr std::size_t kReadLogsLines = 3000;
inline constexpr std::size_t kFrontendMessageChars = 2000;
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

}  // namespace velto::commands::support
