#pragma once
// The session and the machine's power, as the login manager offers them: sleep, hibernate,
// restart and power off the machine, lock and end our own session, and the brightness of
// the first backlight. The login manager's policy decides whether a call is allowed; a
// refusal comes back as the failure.

#include <cstdint>
#include <expected>
#include <string>

namespace velto::platform {

enum class PowerAction : std::uint8_t { Suspend, Hibernate, Reboot, PowerOff, LockSession, EndSession };

// A failed call: the bus's error name (empty when the bus was not reached) and its message.
struct PowerFailure {
    std::string name;
    std::string message;
    bool operator==(const PowerFailure&) const = default;
};

class Power {
public:
    virtual ~Power() = default;
    // Asks for the action without an interactive authorisation prompt. A successful
    // suspend, hibernate, restart or power off only starts the transition.
    virtual std::expected<void, PowerFailure> perform(PowerAction action) = 0;
    // The first backlight's level in percent of its maximum, rounded.
    virtual std::expected<std::uint32_t, std::string> brightness_percent() = 0;
    // The first backlight to this percentage (0 to 100) of its maximum.
    virtual std::expected<void, std::string> set_brightness_percent(std::uint32_t percent) = 0;
};

}  // namespace velto::platform
