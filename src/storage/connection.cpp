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
#include "storage/app_data.hpp"
#include "storage/database.hpp"
#include "storage/migrations.hpp"

#ifndef VELTO_APP_VERSION
#define VELTO_APP_VERSION "0.3.0"
#endif

namespace velto::storage {

namespace fs = std::filesystem;

namespace {

bool is_private_dir(const fs::path& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700;
}

// The temporary folder is shared by every user: the database goes into a folder of our
// own there, 0700, checked not to be a link or someone else's.
fs::path fallback_dir() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec || tmp.empty()) tmp = "/tmp";
    fs::path dir = tmp / fmt::format("velto-{}", ::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        // fall through to the check, which fails, and to a private folder of this process
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0777) != 0700)
        (void)::chmod(dir.c_str(), 0700);
    if (is_private_dir(dir)) return dir;

    // Someone else holds the name: use a fresh folder, the same one for the whole process.
    static std::mutex m;
    static fs::path made;
    std::lock_guard lock(m);
    if (made.empty() || !is_private_dir(made)) {
        std::string tmpl = (tmp / fmt::format("velto-{}-XXXXXX", ::getuid())).string();
        if (::mkdtemp(tmpl.data()) != nullptr) made = tmpl;
    }
    return made.empty() ? dir : made;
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

Result<PoolHandle> open_app_database(App& app) {
    fs::path file = determine_db_path(app);
    if (auto dir = app.app_data_dir(); dir && lies_inside(file, *dir))
        app_data::prepare(*dir, VELTO_APP_VERSION);
    // SQLite creates the database with its default mode (0644 under the usual umask) and
    // gives the -wal and -shm it makes later the main file's mode: a main file made or
    // tightened to 0600 first keeps all three private. Companions an earlier version left
    // behind after a crash are tightened too. Only after the preparation, whose import
    // looks for an existing database.
    if (auto made = files::ensure_private_file(file, true); !made)
        return std::unexpected(
            fmt::format("could not create the database file {}: {}", file.string(), made.error().message()));
    for (const char* suffix : {"-wal", "-shm"}) (void)files::ensure_private_file(file.string() + suffix, false);
    auto pool = Pool::open(file);
    if (!pool) return std::unexpected(pool.error());
    if (auto m = run_migrations(**pool); !m) return std::unexpected(m.error());
    return pool;
}

fs::path determine_db_path(const App& app) {
    auto dir = app.app_data_dir();
    if (!dir || dir->empty()) return fallback_dir() / kDatabaseFileName;
    if (!files::ensure_private_dir(*dir)) return fallback_dir() / kDatabaseFileName;
    if (!probe_writable(*dir)) return fallback_dir() / kDatabaseFileName;
    return *dir / kDatabaseFileName;
}

}  // namespace velto::storage
