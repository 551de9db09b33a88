#include <gtest/gtest.h>

#include <chrono>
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
