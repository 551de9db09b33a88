#pragma once
// The power supply through UPower on the system bus, else from the kernel's power-supply
// class folder. UPower knows best (it merges several batteries and ignores those of
// peripherals); the folder serves machines where it does not run.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/battery.hpp"

namespace velto::platform::linux {

struct PowerSupplyOptions {
    // The bus to reach UPower on; absent: DBUS_SYSTEM_BUS_ADDRESS, else the system bus.
    std::optional<std::string> bus_address;
    // Where the kernel lists the power supplies.
    std::filesystem::path sysfs_root = "/sys/class/power_supply";
    // How long one call to UPower may take.
    int call_timeout_ms = 2000;
};

std::unique_ptr<Battery> create_power_supply_battery(PowerSupplyOptions options = {});

// The reading of the power-supply folder alone; none when the folder cannot be listed.
// A folder with no supply in it is a machine on mains power without battery.
std::optional<PowerSupplyStatus> read_power_supply_folder(const std::filesystem::path& root);

}  // namespace velto::platform::linux
