#pragma once
// What a mouse operation works with: the pointer, the keyboard for the modifiers held
// around a click, and how it waits and draws its random numbers. Every operation blocks its
// thread for its pauses; tests hand in a timing that records them instead.

#include <cstdint>

namespace velto::platform {
struct Platform;
class Pointer;
class Keyboard;
}  // namespace velto::platform

namespace velto::input::mouse {

class Timing {
public:
    virtual ~Timing() = default;
    virtual void sleep_ms(std::uint32_t ms) = 0;
    // A whole number between the two bounds, both included, in either order.
    virtual int uniform(int a, int b) = 0;
};

// The system's clock and a generator per thread.
Timing& system_timing();

struct Hands {
    platform::Pointer* pointer = nullptr;    // null: the display has no pointer for us
    platform::Keyboard* keyboard = nullptr;  // null: modifiers cannot be held
    Timing* timing = nullptr;                // null: system_timing()

    Timing& clock() const { return timing != nullptr ? *timing : system_timing(); }
};

// The platform's devices (none when `platform` is null).
Hands hands_of(platform::Platform* platform, Timing* timing = nullptr);

}  // namespace velto::input::mouse
