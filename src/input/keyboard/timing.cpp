/*
 * Gives key operations their real waits and random draws; a zero wait returns at once.
 */
#include "input/keyboard/timing.hpp"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

namespace velto::input::keyboard {

namespace {

class SystemTiming final : public Timing {
public:
    void sleep_ms(std::uint32_t ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    std::uint32_t uniform(std::uint32_t a, std::uint32_t b) override {
        // One generator per thread, seeded on that thread's first draw, so concurrent draws need
        // no lock.
        thread_local std::mt19937 generator{std::random_device{}()};
        std::uniform_int_distribution<std::uint32_t> pick(std::min(a, b), std::max(a, b));
        return pick(generator);
    }
};

}  // namespace

Timing& system_timing() {
    static SystemTiming timing;
    return timing;
}

}  // namespace velto::input::keyboard
