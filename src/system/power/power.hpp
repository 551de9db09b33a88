#pragma once
// The power actions of a macro: hibernate, sleep, lock the session, log out, restart and
// shut down. Log-out, restart and shut-down are not negotiated with the applications of
// the session; the login manager carries them out as it is configured to.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "core/command_response.hpp"
#include "core/error.hpp"

namespace velto::platform {
struct Platform;
class Power;
}  // namespace velto::platform

namespace velto::system::power {

struct SystemCommandParameters {
    // "hibernate", "sleepAction", "lock", "logout", "restart" or "shutdown", exactly.
    std::string category;
    // How often lock, log-out, restart and shut-down are performed; sleeping and
    // hibernating happen once.
    std::uint32_t repeat_count = 1;
};

struct PowerHands {
    platform::Power* power = nullptr;  // null: there is no login manager to ask
    // The pause between two performances; empty: the system's clock.
    std::function<void(std::uint32_t)> sleep_ms;

    void pause(std::uint32_t ms) const;
};

PowerHands hands_of(platform::Platform* platform, std::function<void(std::uint32_t)> sleep_ms = {});

// Nothing to acquire here: the login manager's policy decides who may do what.
std::expected<void, core::AppError> enable_privilege();

std::expected<core::CommandResponse, core::AppError> execute_system_command(const SystemCommandParameters& request,
                                                                            const PowerHands& hands);

}  // namespace velto::system::power
