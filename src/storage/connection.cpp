// Where the database lies and the one pool of the process.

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
#include "storage/testing.hpp"

#ifndef VELTO_APP_VERSION
#define VELTO_APP_VERSION "0.3.0"
#endif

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
    if (auto dir = files::user_temp_dir()) return *dir;
    static std::mutex m;
    static fs::path made;
    std::lock_guard lock(m);
    if (made.empty() || !files::require_private_dir(made)) {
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

// The one pool: set at most once per process; handing it out after that is one load.
struct Holder {
    std::atomic<Pool*> ready{nullptr};
    PoolHandle pool;
    // A one-permit gate served in arrival order.
    std::mutex mutex;
    std::condition_variable turn;
    std::uint64_t next_ticket = 0;
    std::uint64_t serving = 0;
};

Holder& holder() {
    static Holder* h = new Holder;  // never destroyed: threads may still use it at exit
    return *h;
}

Result<PoolHandle> initialize_db_pool(App& app) {
    fs::path file = determine_db_path(app);
    if (auto dir = app.app_data_dir(); dir && lies_inside(file, *dir)) {
        app_data::prepare(*dir, VELTO_APP_VERSION);
    } else if (auto ok = files::require_private_dir(file.parent_path()); !ok) {
        return std::unexpected("no private folder for the database: " + ok.error());
    }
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

}  // namespace

fs::path determine_db_path(const App& app) {
    auto dir = app.app_data_dir();
    if (!dir || dir->empty()) return fallback_dir() / kDatabaseFileName;
    if (!files::ensure_private_dir(*dir)) return fallback_dir() / kDatabaseFileName;
    if (!probe_writable(*dir)) return fallback_dir() / kDatabaseFileName;
    return *dir / kDatabaseFileName;
}

Result<PoolHandle> get_db_pool(App& app) {
    Holder& h = holder();
    if (Pool* p = h.ready.load(std::memory_order_acquire)) return p->shared_from_this();

    std::unique_lock lock(h.mutex);
    const std::uint64_t ticket = h.next_ticket++;
    h.turn.wait(lock, [&] { return h.ready.load(std::memory_order_acquire) != nullptr || h.serving == ticket; });
    if (Pool* p = h.ready.load(std::memory_order_acquire)) {
        h.serving = std::max(h.serving, ticket + 1);  // the permit moves past every ticket served
        h.turn.notify_all();
        return p->shared_from_this();
    }
    lock.unlock();
    auto made = initialize_db_pool(app);
    lock.lock();
    if (made) {
        h.pool = *made;
        h.ready.store(h.pool.get(), std::memory_order_release);
    }
    ++h.serving;
    h.turn.notify_all();
    return made;
}

Status init_database(App& app) {
    auto pool = get_db_pool(app);
    if (!pool) return std::unexpected(pool.error());
    return {};
}

namespace testing {

void reset_db_pool() {
    Holder& h = holder();
    std::lock_guard lock(h.mutex);
    h.ready.store(nullptr, std::memory_order_release);
    h.pool.reset();
}

}  // namespace testing

}  // namespace velto::storage
