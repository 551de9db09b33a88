/*
 * Runs background work on one pool that is built on first use, and keeps a handle for each task.
 * The task and its handle share an atomic flag: the task sets it at its end, and the next
 * spawn_tracked() uses it to sweep finished handles out. The mutex guards only the handle list, so
 * a finishing task never waits for it.
 */
#include "core/runtime.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "core/panic.hpp"

namespace velto::core::runtime {

namespace {

struct ActiveTasks {
    std::mutex mutex;
    std::vector<TaskHandle> handles;  // in spawn order
};

ActiveTasks& active_tasks() {
    static ActiveTasks* tasks = new ActiveTasks();  // never destroyed, like the pool
    return *tasks;
}

}  // namespace

ThreadPool& get_runtime() {
    static ThreadPool* pool = [] {
        // hardware_concurrency() may answer 0 when the count is unknown, which becomes 1 here.
        // With 8 the pool may grow to 8 + 128 = 136 threads.
        const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
        try {
            // Never destroyed: its threads may still run while the process ends.
            return new ThreadPool({.min_threads = 0,
                                   .max_threads = workers + kMaxBlockingThreads,
                                   .stack_size = kStackSize,
                                   .idle_timeout = std::chrono::seconds(10),
                                   .name = "velto-bg"});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Failed to create the global background runtime: %s\n", e.what());
            std::exit(1);
        }
    }();
    return *pool;
}

void spawn_tracked(std::function<void()> work) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    TaskHandle handle(finished);
    const bool started = get_runtime().submit([work = std::move(work), finished]() mutable {
        // The flag is set by a destructor, so it follows the work on whatever path the scope is
        // left.
        struct MarkDone {
            std::atomic<bool>& flag;
            ~MarkDone() { flag.store(true, std::memory_order_release); }
        } done{*finished};
        diagnostics::run_guarded(work);
    });
    if (!started) {
        std::fprintf(stderr, "Failed to start a background task: no thread could be created\n");
        // The task will never run to set its flag, and an unset flag would keep the handle in the
        // list for good.
        finished->store(true, std::memory_order_release);
    }
    auto& tasks = active_tasks();
    std::lock_guard lock(tasks.mutex);
    // The sweep comes before the push, so the newest handle is kept even if its task has already
    // ended.
    std::erase_if(tasks.handles, [](const TaskHandle& h) { return h.is_finished(); });
    tasks.handles.push_back(std::move(handle));
}

std::size_t tracked_task_count() {
    auto& tasks = active_tasks();
    std::lock_guard lock(tasks.mutex);
    return tasks.handles.size();
}

}  // namespace velto::core::runtime
