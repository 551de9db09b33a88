#pragma once
// A power supply in memory: the status the test sets, or the failure it chose.

#include <mutex>
#include <optional>
#include <string>

#include "platform/battery.hpp"

namespace velto::platform::fake {

class FakeBattery : public Battery {
public:
    std::expected<PowerSupplyStatus, std::string> status() override;

    void set(PowerSupplyStatus status);
    // Every reading fails with this text; nullopt: readings work again.
    void fail_with(std::optional<std::string> error);
    int readings() const;

private:
    mutable std::mutex mutex_;
    // A desktop on mains power by default.
    PowerSupplyStatus status_{true, std::nullopt};
    std::optional<std::string> error_;
    int readings_ = 0;
};

}  // namespace velto::platform::fake
