#pragma once
// Integer arithmetic on positions and offsets, defined the way the program wants it.

#include <cstdint>

namespace velto::core {

// a + b in 32 bits with two's-complement wrap-around (the sum of two coordinates never
// overflows into undefined behaviour: 2147483647 + 1 is -2147483648).
constexpr std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace velto::core
