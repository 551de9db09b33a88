#pragma once
// The platform an action is carried out for. Fixed at build time, not detected.

#include <cstdint>
#include <string_view>

namespace velto::core::os_detection {

enum class OperatingSystem : std::uint8_t { Windows = 0, Linux = 1, MacOS = 2, Unknown = 3 };

// The value's name exactly: "Windows", "Linux", "MacOS", "Unknown".
constexpr std::string_view to_string(OperatingSystem os) {
    switch (os) {
        case OperatingSystem::Windows: return "Windows";
        case OperatingSystem::Linux: return "Linux";
        case OperatingSystem::MacOS: return "MacOS";
        case OperatingSystem::Unknown: return "Unknown";
    }
    return "Unknown";
}

// What every caller passes: the platform this build runs on.
inline constexpr OperatingSystem kBuildOs = OperatingSystem::Linux;

}  // namespace velto::core::os_detection
