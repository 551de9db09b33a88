#pragma once
// A pool of threads that grows on demand up to a bound, of threads with a chosen stack size
// (core/thread.hpp); threads above the kept minimum end after a spell of idleness.
// Every task runs inside the panic boundary.

#include <pthread.h>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace velto::core {

class ThreadPool {
public:
    struct Options {
        std::size_t min_threads = 0;  // started at once and kept
        std::size_t max_threads = 1;  // never more than this many at a time
        std::size_t stack_size = 0;   // bytes; 0 keeps the system default
        std::chrono::milliseconds idle_timeout{10'000};
        const char* name = nullptr;  // thread name shown in panic reports (at most 15 bytes)
    };

    explicit ThreadPool(Options options);
    // Waits for queued and running tasks to finish, then joins every thread.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues a task; a thread is added when none is idle and the bound allows it.
    // Returns false when no thread could be created and none exists to run it later.
    bool submit(std::function<void()> task);

    std::size_t thread_count() const;
    const Options& options() const { return options_; }

private:
    void worker_loop();
    bool spawn_locked();  // mutex_ held
    void join_retired_locked(std::vector<pthread_t>& out);

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable work_cv_;
    std::deque<std::function<void()>> queue_;
    std::vector<pthread_t> threads_;  // live threads
    std::vector<pthread_t> retired_;  // ended by idleness, waiting to be joined
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace velto::core
