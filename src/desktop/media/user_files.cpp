/*
 * Lists entries with sound or picture names from three folders directly under a home, without
 * descending into subfolders. find_user_files first resolves the home and checks its owner, then
 * uses stays_inside on each folder and on each qualifying link, so that links cannot widen the
 * search. Failures shorten the result instead of being reported.
 */
#include "desktop/media/user_files.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "desktop/media/trace.hpp"

namespace velto::desktop::media {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 3> kFolders{"Downloads", "Desktop", "Documents"};
constexpr std::array<std::string_view, 6> kMarks{"mp3", "wav", "jpg", "png", "jpeg", "gif"};

bool qualifies(const fs::path& name) {
    std::string lower = name.string();
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (auto mark : kMarks)
        if (lower.find(mark) != std::string::npos) return true;
    return false;
}

// Whether the path, with its links resolved, is `root` or lies under it.
bool stays_inside(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec) return false;
    // Compares whole path components, so "/home/anna" is not taken to lie under "/home/ann" as a
    // text prefix test would have it. `root` must already be resolved, because it is compared with
    // a resolved path.
    auto [end, _] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return end == root.end();
}

}  // namespace

fs::path current_user_home() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return {};
}

std::vector<std::string> find_user_files(const fs::path& home) {
    trace("🔍 Searching for user files...");
    std::vector<std::string> found;
    if (home.empty()) return found;
    std::error_code ec;
    fs::path root = fs::canonical(home, ec);
    if (ec) return found;
    struct stat st {};
    // The owner must be the effective user, so another user's home gives an empty list even if it
    // is readable.
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return found;

    trace("📁 Scanning: " + root.string());
    for (auto folder_name : kFolders) {
        fs::path folder = root / folder_name;
        if (!stays_inside(folder, root)) continue;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        if (ec) continue;
        std::size_t taken = 0;
        for (; it != fs::directory_iterator() && taken < kEntriesPerFolder; it.increment(ec)) {
            if (ec) break;
            // Counts entries looked at, not matches: 50 unsuitable names use up the folder's
            // share.
            ++taken;
            const fs::path& entry = it->path();
            if (entry.filename().empty() || !qualifies(entry.filename())) continue;
            if (it->is_symlink(ec) && !stays_inside(entry, root)) continue;
            found.push_back(entry.string());
            trace("✅ Found: " + entry.string());
        }
    }
    return found;
}

}  // namespace velto::desktop::media
