/*
 * Checks that wrapping_add stays within 32 bits, going round past either end of the range.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/numbers.hpp"

namespace velto::core {
namespace {

TEST(NumbersTest, WrappingAddWrapsAroundAtBothEnds) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::int32_t a, b, sum;
    } cases[] = {
        {2, 3, 5}, {-7, 4, -3}, {kMax, 1, kMin}, {kMin, -1, kMax}, {kMax, kMax, -2}, {0, kMin, kMin},
    };
    // For example, kMax + kMax is 2^32 - 2, which leaves -2 after wrapping.
    for (const auto& c : cases) EXPECT_EQ(wrapping_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

}  // namespace
}  // namespace velto::core
