#pragma once
// The machine's power supply as a program sees it: whether it runs on mains power and how
// full its batteries are. A machine that cannot tell answers with both readings unknown
// rather than failing, so a check of the power source never stops a macro on a computer
// that simply has no battery service.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace velto::platform {

struct PowerSupplyStatus {
    // True on mains power, false on battery; none when the machine cannot tell.
    std::optional<bool> on_mains;
    // The batteries' charge, 0 to 100 percent; none without a battery or without a reading.
    std::optional<std::uint8_t> charge_percent;

    bool operator==(const PowerSupplyStatus&) const = default;
};

class Battery {
public:
    virtual ~Battery() = default;
    // A fresh reading. The error is the system's reason the supply could not be read at all.
    virtual std::expected<PowerSupplyStatus, std::string> status() = 0;
};

}  // namespace velto::platform
