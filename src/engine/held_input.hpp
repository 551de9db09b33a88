#pragma once
// A macro may hold a key or a button down across its actions; when the run ends (done,
// failed, stopped, or left by an exception) nothing it held may stay down on the desktop.

namespace velto::platform {
struct Platform;
}

namespace velto::engine {

// Lets go of what the platform's pointer and keyboard still hold. Null platform: nothing.
void release_held_input(platform::Platform* platform);

// Calls release_held_input when the run's scope ends, however it ends.
class HeldInputRelease {
public:
    explicit HeldInputRelease(platform::Platform* platform) : platform_(platform) {}
    ~HeldInputRelease() { release_held_input(platform_); }
    HeldInputRelease(const HeldInputRelease&) = delete;
    HeldInputRelease& operator=(const HeldInputRelease&) = delete;

private:
    platform::Platform* platform_;
};

}  // namespace velto::engine
