#pragma once
// The monitors of the desktop: their rectangles on the whole screen and which is primary.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace velto::platform {

struct ScreenMonitor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool primary = false;
    bool operator==(const ScreenMonitor&) const = default;
};

class Screens {
public:
    virtual ~Screens() = default;
    // The active monitors in the system's order; the error says why they cannot be read.
    virtual std::expected<std::vector<ScreenMonitor>, std::string> monitors() = 0;
};

}  // namespace velto::platform
