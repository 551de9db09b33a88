/*
 * Builds the texts behind the support commands and launches the desktop's folder handler. For the
 * log, report_log_lines calls read_file_tail, which reads blocks backwards and lets tail_lines
 * make the exact cut. diagnostic_report only lays out facts gathered beforehand, and
 * redact_user_paths takes the profile as an argument, so the caller decides when to look it up and
 * when to mask. No state is kept between calls.
 */
#include "support/support.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/log_text.hpp"
#include "core/logging.hpp"
#include "core/text.hpp"

namespace velto::support {

namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position without moving pos, so the loop would not
    // end.
    if (from.empty()) return text;
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    // pos is still 0 only when nothing matched, because a hit moves it past a non-empty pattern.
    if (pos == 0) return text;
    out.append(text, pos, std::string::npos);
    return out;
}

std::string escape_line_breaks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

}  // namespace

std::string tail_lines(std::string_view text, std::size_t n) {
    if (n == 0) return {};
    // Walk back over n separators: what follows the n-th "\n" from the end is the tail.
    std::size_t seen = 0;
    // For "a\nb\nc" and n = 2, the second newline from the end is at index 1, so i is 2 and the
    // result is "b\nc". A text with fewer than n newlines comes back whole.
    for (std::size_t i = text.size(); i > 0; --i) {
        if (text[i - 1] == '\n' && ++seen == n) return std::string(text.substr(i));
    }
    return std::string(text);
}

std::expected<std::optional<std::string>, std::string> read_file_tail(const std::filesystem::path& file, std::size_t n) {
    auto failure = [&](int err) {
        return std::unexpected(fmt::format("Failed to read {}: {}", file.string(), std::generic_category().message(err)));
    };
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is a success holding an empty optional, so callers can tell it from a
        // read failure.
        if (errno == ENOENT) return std::optional<std::string>{};
        return failure(errno);
    }
    // Closes the descriptor on each return below. The failure text is built before this destructor
    // runs, so close cannot change the errno it reports.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failure(errno);
    if (S_ISDIR(st.st_mode)) return failure(EISDIR);

    // Read blocks from the end until the text holds n separators (or the whole file).
    constexpr std::size_t kBlock = 64 * 1024;
    std::string tail;
    // The size is taken once, so text appended during the read is not picked up.
    off_t end = st.st_size;
    std::size_t separators = 0;
    while (end > 0 && separators < n) {
        // If a 150,000-byte file has to be read whole, the blocks start at 84,464, then 18,928,
        // then 0, and the last is 18,928 bytes long.
        const std::size_t len = static_cast<std::size_t>(std::min<off_t>(end, kBlock));
        const off_t start = end - static_cast<off_t>(len);
        std::string block(len, '\0');
        std::size_t got = 0;
        while (got < len) {
            // pread may deliver fewer bytes than asked, so the loop resumes after what has
            // arrived. A return of 0 is end of file, as when the file has shrunk since fstat.
            ssize_t r = ::pread(fd, block.data() + got, len - got, start + static_cast<off_t>(got));
            if (r < 0) {
                if (errno == EINTR) continue;
                return failure(errno);
            }
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        block.resize(got);
        for (char c : block) separators += c == '\n';
        tail.insert(0, block);
        end = start;
    }
    // Cut before the UTF-8 check, because the earliest block may begin in the middle of a
    // multi-byte character. The cut falls just after a newline, so it does not split one itself.
    std::string result = tail_lines(tail, n);
    if (!core::is_valid_utf8(result))
        return std::unexpected(fmt::format("Failed to read {}: stream did not contain valid UTF-8", file.string()));
    return std::optional<std::string>(std::move(result));
}

std::optional<std::string> user_profile_path() {
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') {
        home = h;
    } else {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr && found->pw_dir != nullptr)
            home = found->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (home.empty() || home == "/") return std::nullopt;
    return home;
}

std::string redact_user_paths(std::string text, const std::optional<std::string>& profile) {
    if (!profile || profile->empty()) return text;
    return replace_all(std::move(text), *profile, kProfileMask);
}

std::string frontend_error_line(const std::optional<std::string>& context, std::string_view message) {
    // Cut before escaping, so a line break counts once toward the limit and the written line can
    // be longer than it. The context is escaped but not cut.
    const std::string cut = escape_line_breaks(core::utf8_prefix(message, kFrontendMessageChars));
    if (context && !context->empty()) return fmt::format("[interface] {}: {}", escape_line_breaks(*context), cut);
    return fmt::format("[interface] {}", cut);
}

std::expected<void, std::string> open_with_default_handler(const std::filesystem::path& folder) {
    GFile* file = g_file_new_for_path(folder.c_str());
    // The URI is an allocation of its own, so the GFile can be released before the launch; g_free
    // releases the string afterwards.
    gchar* uri = g_file_get_uri(file);
    g_object_unref(file);
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    if (launched) return {};
    std::string reason = error != nullptr ? error->message : "no handler could be started";
    if (error != nullptr) g_error_free(error);
    return std::unexpected(std::move(reason));
}

std::string database_size_text(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // The error_code overload reports failure here instead of throwing, and any failure reads as
    // "not found". A size of 1,572,864 bytes prints as "1.5 MB".
    if (ec) return "not found";
    return fmt::format("{:.1f} MB", static_cast<double>(size) / 1048576.0);
}

std::string display_text(const std::optional<DisplayFacts>& display) {
    if (!display) return "unknown";
    // Rounds rather than truncates: 1.15 * 100.0 falls just under 115 in binary floating point and
    // would otherwise print as 114.
    return fmt::format("{}x{} at {}%", display->width, display->height, std::llround(display->scale * 100.0));
}

namespace {

// Fixed at compile time by the build target, so a 32-bit build on a 64-bit kernel reports the
// 32-bit name.
constexpr std::string_view kArchitecture =
#if defined(__x86_64__)
    "x86_64";
#elif defined(__aarch64__)
    "aarch64";
#elif defined(__i386__)
    "x86";
#elif defined(__arm__)
    "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    "riscv64";
#else
    "unknown";
#endif

}  // namespace

std::string system_text() {
    utsname u{};
    if (::uname(&u) == 0 && u.sysname[0] != '\0') return fmt::format("{} {} ({})", u.sysname, u.release, kArchitecture);
    return fmt::format("linux ({})", kArchitecture);
}

std::string report_log_lines(const std::optional<std::filesystem::path>& log_folder) {
    std::string lines;
    if (log_folder) {
        auto tail = read_file_tail(*log_folder / core::logging::kLogFileName, kReportLogLines);
        // The first test rules out a read failure, the second a missing file; either leaves lines
        // empty and leads to the placeholder.
        if (tail && *tail) lines = std::move(**tail);
    }
    const bool blank = lines.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
    // A line written before control characters were escaped must not reach the clipboard raw.
    return blank ? std::string("(no log lines yet)") : core::logging::escape_control_characters(lines);
}

std::string diagnostic_report(const ReportFacts& f) {
    // The arguments fill the placeholders by position, so their order must match the labels.
    return fmt::format(
        "Velto {} ({})\nSystem: {}\nWebKitGTK: {}\nDisplay: {}\nData folder: {}\nDatabase: {}\n\n"
        "--- Last log lines ---\n{}\n",
        f.version, f.profile, f.system, f.web_engine, f.display, f.data_folder, f.database, f.log_lines);
}

}  // namespace velto::support
