#include <gtest/gtest.h>

#include <pthread.h>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include "core/runtime.hpp"
#include "core/thread_pool.hpp"

namespace velto::core {
namespace {

using namespace std::chrono_literals;

// A gate tasks wait on until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard l(m_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

std::size_t current_stack_size() {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

TEST(ThreadPoolTest, GrowsOnDemandUpToItsBound) {
    Gate gate;
    std::latch started(3);
    {
        ThreadPool pool({.min_threads = 1, .max_threads = 3, .stack_size = 0});
        EXPECT_EQ(pool.thread_count(), 1u);
        std::atomic<int> done{0};
        for (int i = 0; i < 5; ++i)
            pool.submit([&] {
                started.count_down();
                gate.wait();
                ++done;
            });
        started.wait();  // three tasks run at once: the pool grew to its bound
        EXPECT_EQ(pool.thread_count(), 3u);
        gate.open();
        // The destructor waits for every queued task.
        (void)done;
    }
}

TEST(ThreadPoolTest, ThreadsGetTheStackSizeAskedFor) {
    constexpr std::size_t size = 12 * 1024 * 1024;  // above the system default, so not a default stack
    std::size_t seen = 0;
    {
        ThreadPool pool({.min_threads = 0, .max_threads = 1, .stack_size = size});
        std::latch done(1);
        pool.submit([&] {
            seen = current_stack_size();
            done.count_down();
        });
        done.wait();
    }
    EXPECT_GE(seen, size);
}

TEST(ThreadPoolTest, ThrowingTaskIsReportedAndThePoolGoesOn) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::atomic<int> ran{0};
    {
        ThreadPool pool({.min_threads = 1, .max_threads = 1});
        pool.submit([] { throw std::runtime_error("task failed"); });
        pool.submit([&] { ++ran; });
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_NE(out.find("[panic] task failed"), std::string::npos);
}

TEST(ThreadPoolTest, IdleThreadsAboveTheMinimumEnd) {
    ThreadPool pool({.min_threads = 0, .max_threads = 2, .idle_timeout = 20ms});
    std::latch ran(1);
    pool.submit([&] { ran.count_down(); });
    ran.wait();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (pool.thread_count() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(pool.thread_count(), 0u);
    // A later task still runs (and joins the ended thread).
    std::latch again(1);
    EXPECT_TRUE(pool.submit([&] { again.count_down(); }));
    again.wait();
}

TEST(RuntimeTest, TasksRunWithTwoMebibyteStacks) {
    std::size_t seen = 0;
    std::latch done(1);
    runtime::spawn_tracked([&] {
        seen = current_stack_size();
        done.count_down();
    });
    done.wait();
    // The C library may hand a thread a cached stack somewhat larger than asked for.
    EXPECT_GE(seen, runtime::kStackSize);
    EXPECT_EQ(runtime::get_runtime().options().stack_size, runtime::kStackSize);
    EXPECT_EQ(&runtime::get_runtime(), &runtime::get_runtime());
}

// Spawns no-op tasks until the kept handles number `want` (or the deadline passes).
std::size_t spawn_until_tracked(std::size_t want) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::size_t count = 0;
    do {
        std::latch ran(1);
        runtime::spawn_tracked([&] { ran.count_down(); });
        ran.wait();
        count = runtime::tracked_task_count();
    } while (count != want && std::chrono::steady_clock::now() < deadline);
    return count;
}

TEST(RuntimeTest, FinishedHandlesArePrunedAtTheNextSpawn) {
    std::latch quick(20);
    for (int i = 0; i < 20; ++i) runtime::spawn_tracked([&] { quick.count_down(); });
    quick.wait();
    // Only the newest handle remains once everything before it has finished.
    EXPECT_EQ(spawn_until_tracked(1), 1u);
}

TEST(RuntimeTest, UnfinishedTaskKeepsItsHandle) {
    Gate gate;
    std::latch started(1);
    runtime::spawn_tracked([&] {
        started.count_down();
        gate.wait();
    });
    started.wait();
    // The blocked task stays, ahead of the newest.
    EXPECT_EQ(spawn_until_tracked(2), 2u);
    for (int i = 0; i < 5; ++i) {
        std::latch ran(1);
        runtime::spawn_tracked([&] { ran.count_down(); });
        ran.wait();
        EXPECT_GE(runtime::tracked_task_count(), 2u);
    }
    gate.open();
    EXPECT_EQ(spawn_until_tracked(1), 1u);
}

}  // namespace
}  // namespace velto::core
