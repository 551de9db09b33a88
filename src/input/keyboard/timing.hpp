#pragma once
// How a key operation waits and draws its random holds. Every operation blocks its thread
// for its pauses; tests hand in a timing that records them instead of waiting.

#include <cstdint>

namespace velto::input::keyboard {

class Timing {
public:
    virtual ~Timing() = default;
    virtual void sleep_ms(std::uint32_t ms) = 0;
    // A whole number between the two bounds, both included, in either order.
    virtual std::uint32_t uniform(std::uint32_t a, std::uint32_t b) = 0;
};

// The system's clock and a generator per thread.
Timing& system_timing();

}  // namespace velto::input::keyboard
