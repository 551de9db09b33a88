/*
 * Runs submitted functions on pthreads that share one queue; the mutex guards the queue, both
 * thread lists, the idle count and the stop flag. submit queues work and may spawn a worker; a
 * worker takes tasks from the front, runs them unlocked and sleeps when the queue is empty. A
 * handle stays in threads_ until its thread ends by idleness and then moves to retired_, so that
 * it is joined once, by a later submit or by the destructor.
 */
#include "core/thread_pool.hpp"

#include <algorithm>

#include "core/panic.hpp"
#include "core/thread.hpp"

namespace velto::core {

ThreadPool::ThreadPool(Options options) : options_(options) {
    // min_threads wins over a smaller bound, and the bound is at least 1: min 4 with max 2 gives
    // 4, 0 with 0 gives 1.
    options_.max_threads = std::max<std::size_t>(1, std::max(options_.max_threads, options_.min_threads));
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < options_.min_threads; ++i)
        if (!spawn_locked()) break;
}

ThreadPool::~ThreadPool() {
    std::vector<pthread_t> to_join;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        to_join = threads_;
        to_join.insert(to_join.end(), retired_.begin(), retired_.end());
        retired_.clear();
    }
    work_cv_.notify_all();
    // The mutex must be free here, as workers need it to drain the queue and see stopping_.
    for (pthread_t t : to_join) pthread_join(t, nullptr);
}

bool ThreadPool::submit(std::function<void()> task) {
    std::vector<pthread_t> retired;
    bool ok = true;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        // With one idle worker, a first task (1 queued, 1 idle) spawns nothing; a second one
        // before that worker wakes (2 against 1) does.
        queue_.push_back(std::move(task));
        // One idle thread per queued task; otherwise grow while the bound allows.
        if (idle_ < queue_.size() && threads_.size() < options_.max_threads) {
            if (!spawn_locked() && threads_.empty()) {
                queue_.pop_back();
                ok = false;
            }
        }
        join_retired_locked(retired);
    }
    work_cv_.notify_one();
    for (pthread_t t : retired) pthread_join(t, nullptr);
    return ok;
}

std::size_t ThreadPool::thread_count() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

bool ThreadPool::spawn_locked() {
    auto t = spawn_thread({.stack_size = options_.stack_size, .name = options_.name ? options_.name : ""},
                          [this] { worker_loop(); });
    if (!t) return false;
    threads_.push_back(*t);
    return true;
}

void ThreadPool::join_retired_locked(std::vector<pthread_t>& out) {
    out.insert(out.end(), retired_.begin(), retired_.end());
    retired_.clear();
}

void ThreadPool::worker_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            auto task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            diagnostics::run_guarded(task);
            task = nullptr;  // captured state goes away outside the lock
            lock.lock();
            continue;
        }
        if (stopping_) return;
        ++idle_;
        // The result is the predicate's value, so a timeout that coincides with stopping or new
        // work does not retire the thread.
        bool woke = work_cv_.wait_for(lock, options_.idle_timeout, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (!woke && threads_.size() > options_.min_threads) {
            // Leave the live list; the next submit (or the destructor) joins this thread.
            pthread_t self = pthread_self();
            threads_.erase(
                std::find_if(threads_.begin(), threads_.end(), [&](pthread_t t) { return pthread_equal(t, self); }));
            retired_.push_back(self);
            return;
        }
    }
}

}  // namespace velto::core
