#pragma once
// Power and session through systemd-logind on the system bus, and the brightness of the
// first backlight (read from sysfs, written through logind so no write access to sysfs is
// needed).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/power.hpp"

namespace velto::platform::linux {

struct LogindOptions {
    // The bus to reach logind on; absent: DBUS_SYSTEM_BUS_ADDRESS, else the system bus.
    std::optional<std::string> bus_address;
    // Where the backlight devices are listed.
    std::filesystem::path backlight_root = "/sys/class/backlight";
    // How long one call to logind may take.
    int call_timeout_ms = 5000;
};

std::unique_ptr<Power> create_logind_power(LogindOptions options = {});

}  // namespace velto::platform::linux
