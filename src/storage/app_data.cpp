/*
 * Readies a data folder for its database. prepare tidies the path, copies in the sibling legacy
 * folder when this one has no database, then compares the recorded version with the running one.
 * If they differ, the database and its companions are copied into the backup folder, old backups
 * are pruned, and only then is the new version recorded. A failed backup is therefore tried again
 * by the next call, since the recorded version still differs. All state lies in the file system;
 * errors travel as text and end as log lines.
 */
#include "storage/app_data.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/files.hpp"
#include "core/text.hpp"
#include "storage/util.hpp"

namespace velto::storage::app_data {

namespace fs = std::filesystem;

namespace {

std::string ec_text(const std::error_code& ec, const fs::path& p) { return fmt::format("{}: {}", p.string(), ec.message()); }

// Looks at the entry itself, not at what it points to, so a dangling link counts as present. A
// lookup that fails for a reason other than absence gives false.
bool entry_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Gives nothing for a file that is missing, unreadable, not UTF-8 or blank; the caller then names
// the version "unknown". Surrounding whitespace is dropped, so "1.4.0" followed by a newline
// equals "1.4.0".
std::optional<std::string> read_recorded_version(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return std::nullopt;
    std::string text = buf.str();
    if (!core::is_valid_utf8(text)) return std::nullopt;
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    auto b = std::find_if_not(text.begin(), text.end(), blank);
    auto e = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    if (b >= e) return std::nullopt;
    return std::string(b, e);
}

// The recorded version is outside input: inside a file name it may only contribute
// characters that cannot leave the backup folder or hide the name's structure.
std::string name_safe(std::string_view version) {
    std::string out;
    // Works byte by byte: "1.2/3" becomes "1.2_3", and a two-byte letter becomes two underscores.
    for (char c : version.substr(0, 64)) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
                  c == '+' || c == '_';
        out.push_back(ok ? c : '_');
    }
    // Also true for an empty string, which has no character other than a dot.
    if (out.find_first_not_of('.') == std::string::npos) out = "unknown";
    return out;
}

// Copies are written like every file of the folder: whole or not at all, and 0600 whatever
// the source's mode (a copy of the database holds the same typed texts).
Status copy_file_replacing(const fs::path& from, const fs::path& to) {
    if (auto r = core::files::copy_private_file_atomic(from, to); !r) return std::unexpected(r.error());
    return {};
}

Status make_private_dir(const fs::path& dir) {
    if (auto r = core::files::ensure_private_dir(dir); !r) return std::unexpected(ec_text(r.error(), dir));
    return {};
}

// The time a backup was taken: the decimal stamp after the last '-' of its stem.
std::optional<std::int64_t> stamp_of(const fs::path& p) {
    std::string stem = p.stem().string();
    auto dash = stem.rfind('-');
    if (dash == std::string::npos || dash + 1 >= stem.size()) return std::nullopt;
    std::string digits = stem.substr(dash + 1);
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so stoll cannot overflow and
    // throw. "velto-v1.4.0-1700000000000" gives 1700000000000; "velto-v1.4.0-beta" gives nothing.
    if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(digits);
}

// Fallback time for a backup without a stamp, in milliseconds: 1700000000 s and 250000000 ns give
// 1700000000250. A failed stat gives 0, which sorts behind any later time.
std::int64_t mtime_ms(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

void import_legacy(const fs::path& app_data_dir, const LogFn& log) {
    // The legacy folder must not be copied onto itself, and a root path has no name or sibling to
    // work from.
    if (!app_data_dir.has_filename() || app_data_dir.filename() == kLegacyFolderName) return;
    if (!app_data_dir.has_parent_path() || app_data_dir.parent_path() == app_data_dir) return;
    if (entry_exists(app_data_dir / kDatabaseFileName)) return;
    fs::path legacy = app_data_dir.parent_path() / kLegacyFolderName;
    if (!entry_exists(legacy / kDatabaseFileName)) return;
    if (auto r = copy_dir_recursive(legacy, app_data_dir); r)
        log(core::LogCategory::System, fmt::format("Imported the data of a previous installation from {}", legacy.string()));
    else log(core::LogCategory::Error, fmt::format("Could not import the previous data: {}", r.error()));
}

// The version check and backup; answers the backup's path when one was taken.
Result<std::optional<fs::path>> backup_if_upgraded(const fs::path& app_data_dir, std::string_view current_version) {
    const std::int64_t started = now_ms();
    const fs::path version_file = app_data_dir / kVersionFileName;
    auto recorded = read_recorded_version(version_file);
    if (recorded && *recorded == current_version) return std::optional<fs::path>{};

    std::optional<fs::path> backup;
    const fs::path db = app_data_dir / kDatabaseFileName;
    if (entry_exists(db)) {
        const fs::path dir = app_data_dir / kBackupFolderName;
        if (auto r = make_private_dir(dir); !r) return std::unexpected(r.error());
        const fs::path target =
            dir / fmt::format("velto-v{}-{}.db", recorded ? name_safe(*recorded) : std::string("unknown"), started);
        if (auto r = copy_file_replacing(db, target); !r) return std::unexpected(r.error());
        for (const char* suffix : {"-wal", "-shm"}) {
            // The suffix follows the whole name, ".db" included: SQLite looks for companions under
            // that name, and prune_backups passes over them because their extension is not ".db".
            fs::path companion = db.string() + suffix;
            if (entry_exists(companion)) {
                if (auto r = copy_file_replacing(companion, target.string() + suffix); !r) return std::unexpected(r.error());
            }
        }
        // Runs after the copies, so a failed copy costs no older backup. Naming the target keeps
        // it even when a clock set back makes it look like the oldest.
        if (auto r = prune_backups(dir, target); !r) return std::unexpected(r.error());
        backup = target;
    }
    // Also reached when there is no database yet, so a first start records its version without a
    // backup.
    if (auto r = core::files::write_private_file_atomic(version_file, current_version); !r)
        return std::unexpected(r.error());
    return backup;
}

}  // namespace

Status copy_dir_recursive(const fs::path& source, const fs::path& target) {
    if (auto r = make_private_dir(target); !r) return r;
    std::error_code ec;
    fs::directory_iterator it(source, ec);
    if (ec) return std::unexpected(ec_text(ec, source));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(ec_text(ec, source));
        const fs::directory_entry& entry = *it;
        fs::path to = target / entry.path().filename();
        // is_directory follows links, so is_symlink is asked too: a linked folder is not descended
        // into, and a link back to a parent cannot make the recursion endless.
        bool real_dir = entry.is_directory(ec) && !entry.is_symlink(ec);
        if (ec) return std::unexpected(ec_text(ec, entry.path()));
        if (real_dir) {
            if (auto r = copy_dir_recursive(entry.path(), to); !r) return r;
        } else if (auto r = copy_file_replacing(entry.path(), to); !r) {
            return r;
        }
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop before
    // the check inside it. Without this one, a half-read folder would pass as fully copied.
    if (ec) return std::unexpected(ec_text(ec, source));
    return {};
}

Status prune_backups(const fs::path& backup_dir, const fs::path& just_taken) {
    struct Backup {
        fs::path path;
        std::int64_t time;
    };
    std::vector<Backup> backups;
    std::error_code ec;
    fs::directory_iterator it(backup_dir, ec);
    if (ec) return std::unexpected(ec_text(ec, backup_dir));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::unexpected(ec_text(ec, backup_dir));
        const fs::path& p = it->path();
        if (p.extension() != ".db") continue;
        auto stamp = stamp_of(p);
        backups.push_back({p, stamp ? *stamp : mtime_ms(p)});
    }
    if (ec) return std::unexpected(ec_text(ec, backup_dir));

    // Newest first; the name breaks ties so the order never depends on the listing.
    std::sort(backups.begin(), backups.end(),
              [](const Backup& a, const Backup& b) { return a.time != b.time ? a.time > b.time : a.path > b.path; });
    std::vector<fs::path> keep;
    // A listed just_taken uses up one of the kept places. With three places, times 50, 40, 30 and
    // 20, and just_taken at 20, the kept ones are 20, 50 and 40, and 30 is removed.
    if (!just_taken.empty() &&
        std::any_of(backups.begin(), backups.end(), [&](const Backup& b) { return b.path == just_taken; }))
        keep.push_back(just_taken);
    for (const auto& b : backups) {
        if (keep.size() >= kBackupsKept) break;
        if (b.path != just_taken) keep.push_back(b.path);
    }
    for (const auto& b : backups) {
        if (std::find(keep.begin(), keep.end(), b.path) != keep.end()) continue;
        fs::remove(b.path, ec);
        if (ec) return std::unexpected(fmt::format("could not remove {}: {}", b.path.string(), ec.message()));
        std::error_code ignored;
        fs::remove(b.path.string() + "-wal", ignored);
        fs::remove(b.path.string() + "-shm", ignored);
    }
    return {};
}

void prepare(const fs::path& folder, std::string_view current_version, const LogFn& log) {
    // "a/b/" names the folder "b" too.
    fs::path app_data_dir = folder.lexically_normal();
    // "a/b/" keeps its slash when normalised and has an empty filename, so its parent "a/b" is
    // taken; import_legacy needs the real name and parent. A bare root has no relative path and
    // stays as it is.
    if (!app_data_dir.has_filename() && app_data_dir.has_relative_path()) app_data_dir = app_data_dir.parent_path();
    import_legacy(app_data_dir, log);
    auto backed_up = backup_if_upgraded(app_data_dir, current_version);
    if (!backed_up) log(core::LogCategory::Error, fmt::format("Could not back up the database: {}", backed_up.error()));
    else if (*backed_up) log(core::LogCategory::System, fmt::format("Database backed up to {}", (*backed_up)->string()));
}

}  // namespace velto::storage::app_data
