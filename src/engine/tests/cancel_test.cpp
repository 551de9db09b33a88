#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "engine/cancel.hpp"

namespace velto::engine {
namespace {

using clock_type = std::chrono::steady_clock;

TEST(SleepUnlessCancelled, AZeroWaitStillReportsAStopAlreadyAskedFor) {
    EXPECT_TRUE(sleep_unless_cancelled(CancelToken(), 0));
    auto flag = std::make_shared<std::atomic<bool>>(false);
    EXPECT_TRUE(sleep_unless_cancelled(CancelToken(flag), 0));
    flag->store(true);
    EXPECT_FALSE(sleep_unless_cancelled(CancelToken(flag), 0));
    EXPECT_FALSE(sleep_unless_cancelled(CancelToken(flag), 60'000)) << "a set flag ends a wait before it sleeps";
}

TEST(SleepUnlessCancelled, AStopReachesALongWaitSoon) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        flag->store(true);
    });
    const auto start = clock_type::now();
    const bool finished = sleep_unless_cancelled(CancelToken(flag), 10'000);
    const auto took = clock_type::now() - start;
    stopper.join();
    EXPECT_FALSE(finished);
    EXPECT_LT(took, std::chrono::seconds(1));
}

TEST(SleepUnlessCancelled, AnUnstoppedWaitLastsItsWholeTime) {
    const auto start = clock_type::now();
    EXPECT_TRUE(sleep_unless_cancelled(CancelToken(std::make_shared<std::atomic<bool>>(false)), 120));
    EXPECT_GE(clock_type::now() - start, std::chrono::milliseconds(120));
}

}  // namespace
}  // namespace velto::engine

namespace velto::engine {
namespace {

// A stop asked for through the registry wakes the wait that watches its flag, not only the
// next look at the flag: a wait of an hour ends as soon as it is stopped.
TEST(WaitForStop, ARequestedStopWakesTheWaitAtOnce) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto other = std::make_shared<std::atomic<bool>>(false);
    std::promise<bool> woke;
    auto ended = woke.get_future();
    std::thread waiter(
        [&] { woke.set_value(core::wait_for_stop(flag, std::chrono::steady_clock::now() + std::chrono::hours(1))); });
    // Another run's stop wakes this waiter too, but it goes back to sleep: its flag is unset.
    core::request_stop(other);
    EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    core::request_stop(flag);
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(ended.get());
    waiter.join();
    // A deadline that passes with the flag unset answers false.
    auto unset = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(core::wait_for_stop(unset, std::chrono::steady_clock::now() + std::chrono::milliseconds(1)));
}

}  // namespace
}  // namespace velto::engine
