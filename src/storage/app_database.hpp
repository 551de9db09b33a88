#pragma once
// The application's database as a managed object of the program: where its file lies and
// its one pool. The program makes one for its life; a test makes its own over a temporary
// application-data folder.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "storage/database.hpp"

namespace velto::core {
class App;
}

namespace velto::storage {

class AppDatabase {
public:
    // Opens nothing yet.
    explicit AppDatabase(core::App& app) : app_(app) {}
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // The shared pool. The first successful call opens the database (open_app_database);
    // callers meanwhile wait in arrival order. A failed attempt stores nothing and the next
    // call tries again. After the first success it costs one atomic load.
    Result<PoolHandle> get_db_pool();

    // Where the database lies (determine_db_path).
    std::filesystem::path path() const;

private:
    core::App& app_;
    std::atomic<Pool*> ready_{nullptr};
    PoolHandle pool_;
    // A one-permit gate served in arrival order.
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ticket_ = 0;
    std::uint64_t serving_ = 0;
};

// get_db_pool, dropping the handle.
Status init_database(AppDatabase& database);

}  // namespace velto::storage
