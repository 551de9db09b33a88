#pragma once
// Power and backlight in memory: nothing sleeps, locks or goes down; each request is
// recorded ("suspend", "hibernate", "reboot", "power off", "lock session", "end session",
// "brightness 40") and answers as the test set it up.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/power.hpp"

namespace velto::platform::fake {

const char* power_action_name(PowerAction action);

class FakePower : public Power {
public:
    std::expected<void, PowerFailure> perform(PowerAction action) override;
    std::expected<std::uint32_t, std::string> brightness_percent() override;
    std::expected<void, std::string> set_brightness_percent(std::uint32_t percent) override;

    std::vector<std::string> calls() const;

    // The action fails from its n-th request on (0: the next).
    void refuse(PowerAction action, PowerFailure failure, std::size_t after = 0);

    // The backlight: absent means there is none (both brightness calls fail).
    std::optional<std::uint32_t> brightness = 50;
    // The backlight can be read but not set.
    std::optional<std::string> refuse_brightness;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::map<PowerAction, std::pair<std::size_t, PowerFailure>> refusals_;
    std::map<PowerAction, std::size_t> counts_;
};

}  // namespace velto::platform::fake
