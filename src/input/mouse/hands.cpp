/*
 * Supplies mouse operations with their devices and their real waits and random draws.
 */
#include "input/mouse/hands.hpp"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "platform/platform.hpp"

namespace velto::input::mouse {

namespace {

class SystemTiming final : public Timing {
public:
    void sleep_ms(std::uint32_t ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    int uniform(int a, int b) override {
        thread_local std::mt19937 generator{std::random_device{}()};
        // The distribution requires its lower bound first, so the two are sorted here.
        std::uniform_int_distribution<int> draw(std::min(a, b), std::max(a, b));
        return draw(generator);
    }
};

}  // namespace

Timing& system_timing() {
    static SystemTiming timing;
    return timing;
}

// The devices are borrowed: the platform keeps ownership and must outlive the returned Hands.
Hands hands_of(platform::Platform* platform, Timing* timing) {
    Hands hands;
    hands.timing = timing;
    if (platform != nullptr) {
        hands.pointer = platform->pointer.get();
        hands.keyboard = platform->keyboard.get();
    }
    return hands;
}

}  // namespace velto::input::mouse
