#pragma once
// The background runtime for work that starts outside any command (the follow-up of a
// global hot key): a pool made on first use, and the handles of its unfinished tasks.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "core/thread_pool.hpp"

namespace velto::core::runtime {

inline constexpr std::size_t kStackSize = 2 * 1024 * 1024;
inline constexpr std::size_t kMaxBlockingThreads = 128;

// Whether a tracked task has finished; the only thing its handle tells.
class TaskHandle {
public:
    bool is_finished() const { return state_->load(std::memory_order_acquire); }

private:
    friend void spawn_tracked(std::function<void()> work);
    explicit TaskHandle(std::shared_ptr<std::atomic<bool>> s) : state_(std::move(s)) {}
    std::shared_ptr<std::atomic<bool>> state_;
};

// The process's background pool, built on the first call and kept for the life of the
// process. If it cannot be built the process ends with status 1.
ThreadPool& get_runtime();

// Runs the work on the background pool and keeps its handle until a later spawn finds it
// finished. Failures inside the work are the work's to report; anything thrown is a panic.
void spawn_tracked(std::function<void()> work);

// How many handles are kept (unfinished at the last spawn, plus the newest).
std::size_t tracked_task_count();

}  // namespace velto::core::runtime
