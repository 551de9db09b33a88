/*
 * Hands out one shared pool, opened on demand, with tickets that let one caller at a time try to
 * open it.
 */
#include "storage/app_database.hpp"

#include <algorithm>

#include "core/app.hpp"

namespace velto::storage {

Result<PoolHandle> AppDatabase::get_db_pool() {
    if (Pool* p = ready_.load(std::memory_order_acquire)) return p->shared_from_this();

    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    turn_.wait(lock, [&] { return ready_.load(std::memory_order_acquire) != nullptr || serving_ == ticket; });
    if (Pool* p = ready_.load(std::memory_order_acquire)) {
        // Waiters wake in no fixed order once the pool exists: ticket 3 may set serving_ to 4
        // before ticket 1 runs, and max keeps it from dropping to 2.
        serving_ = std::max(serving_, ticket + 1);  // the permit moves past every ticket served
        turn_.notify_all();
        return p->shared_from_this();
    }
    // Opening runs without the lock, so others can still queue; their tickets hold them back.
    lock.unlock();
    auto made = open_app_database(app_);
    lock.lock();
    if (made) {
        pool_ = *made;
        // Stored after pool_, so a caller that sees the pointer without locking finds a pool
        // already owned.
        ready_.store(pool_.get(), std::memory_order_release);
    }
    // Done on failure too, so the next ticket makes its own attempt.
    ++serving_;
    turn_.notify_all();
    return made;
}

std::filesystem::path AppDatabase::path() const { return determine_db_path(app_); }

Status init_database(AppDatabase& database) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(pool.error());
    return {};
}

}  // namespace velto::storage
