/*
 * Checks that Thread applies its options, contains exceptions from its body and returns creation
 * failures as errors.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "core/thread.hpp"

namespace velto::core {
namespace {

TEST(ThreadTest, RunsWithTheChosenStackAndName) {
    std::size_t stack = 0;
    // Room for 15 bytes and the terminating zero.
    char name[16] = {};
    auto t = Thread::start({.stack_size = 16 * 1024 * 1024, .name = "velto-run-test-long-name"}, [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
    });
    ASSERT_TRUE(t) << t.error();
    // The body writes stack and name by reference, so they may be read only after the join.
    t->join();
    EXPECT_GE(stack, 16u * 1024 * 1024);
    EXPECT_STREQ(name, "velto-run-test-");  // cut to what the system keeps
}

TEST(ThreadTest, AThrowingBodyDoesNotEndTheProcess) {
    std::atomic<bool> after{false};
    {
        auto t = Thread::start({.name = "velto-throw"}, [] { throw std::runtime_error("boom"); });
        ASSERT_TRUE(t);
    }  // joined here
    auto t = Thread::start({}, [&] { after = true; });
    ASSERT_TRUE(t);
    t->join();
    EXPECT_TRUE(after);
}

TEST(ThreadTest, AnImpossibleStackIsAClearError) {
    auto t = Thread::start({.stack_size = SIZE_MAX / 2, .name = "velto-huge"}, [] {});
    ASSERT_FALSE(t);
    // The check stops before the size, which is no whole number of MiB and so is given in bytes.
    EXPECT_EQ(t.error().rfind("unable to create thread velto-huge with a ", 0), 0u) << t.error();
}

}  // namespace
}  // namespace velto::core
