// Where the database lies, and opening it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "core/app.hpp"
#include "core/files.hpp"
#include "core/version.hpp"
#include "storage/app_data.hpp"
#include "storage/database.hpp"
#include "storage/migrations.hpp"

namespace velto::storage {

namespace fs = std::filesystem;

namespace {

// The database falls back to this user's folder under the temporary folder. When that
// name is refused (someone else's, a link, open to others), it goes into a fresh private
// folder of its own instead, the same one for the whole process.
fs::path user_temp_path() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec || tmp.empty()) tmp = "/tmp";
    return tmp / fmt::format("velto-{}", ::getuid());
}

fs::path fallback_dir() {
    if (auto dir = core::files::user_temp_dir()) return *dir;
    static std::mutex m;
    static fs::path made;
    std::lock_guard lock(m);
    if (made.empty() || !core::files::require_private_dir(made)) {
        std::string tmpl = user_temp_path().string() + "-XXXXXX";
        made = ::mkdtemp(tmpl.data()) != nullptr ? fs::path(tmpl) : fs::path();
    }
    // Nothing private could be had: the refused name, which opening then refuses again.
    return made.empty() ? user_temp_path() : made;
}

bool probe_writable(const fs::path& dir) {
    fs::path probe = dir / "test_write.tmp";
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << "test";
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    fs::remove(probe, ec);  // a probe left behind is overwritten by the next one
    return true;
}

bool lies_inside(const fs::path& file, const fs::path& dir) {
    auto f = file.lexically_normal();
    auto d = dir.lexically_normal();
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
        if (di->empty() && std::next(di) == d.end()) break;  // trailing separator
        if (fi == f.end() || *fi != *di) return false;
    }
    return true;
}

}  // namespace

Result<PoolHandle> open_app_database(core::App& app) {
    fs::path file = determine_db_path(app);
    if (auto dir = app.app_data_dir(); dir && lies_inside(file, *dir)) {
        app_data::prepare(*dir, core::kVersion);
    } else if (auto ok = core::files::require_private_dir(file.parent_path()); !ok) {
        return std::unexpected("no private folder for the database: " + ok.error());
    }
    // SQLite creates the database with its default mode (0644 under the usual umask) and
    // gives the -wal and -shm it makes later the main file's mode: a main file made or
    // tightened to 0600 first keeps all three private. Companions an earlier version left
    // behind after a crash are tightened too. Only after the preparation, whose import
    // looks for an existing database.
    if (auto made = core::files::ensure_private_file(file, true); !made)
        return std::unexpected(
            fmt::format("could not create the database file {}: {}", file.string(), made.error().message()));
    for (const char* suffix : {"-wal", "-shm"}) (void)core::files::ensure_private_file(file.string() + suffix, false);
    auto pool = Pool::open(file);
    if (!pool) return std::unexpected(pool.error());
    if (auto m = run_migrations(**pool); !m) return std::unexpected(m.error());
    return pool;
}

fs::path determine_db_path(const core::App& app) {
    auto dir = app.app_data_dir();
    if (!dir || dir->empty()) return fallback_dir() / kDatabaseFileName;
    if (!core::files::ensure_private_dir(*dir)) return fallback_dir() / kDatabaseFileName;
    if (!probe_writable(*dir)) return fallback_dir() / kDatabaseFileName;
    return *dir / kDatabaseFileName;
}

}  // namespace velto::storage
