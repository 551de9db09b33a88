#pragma once
// Monitors for unit tests: the list the test sets up (one 1920 × 1080 primary monitor until
// then), or a failure.

#include <mutex>
#include <optional>

#include "platform/screens.hpp"

namespace velto::platform::fake {

class FakeScreens : public Screens {
public:
    std::expected<std::vector<ScreenMonitor>, std::string> monitors() override;

    void set_monitors(std::vector<ScreenMonitor> monitors);
    // The monitors cannot be read: monitors() fails with this text.
    void refuse(std::string error);

private:
    mutable std::mutex mutex_;
    std::vector<ScreenMonitor> monitors_{ScreenMonitor{0, 0, 1920, 1080, true}};
    std::optional<std::string> refusal_;
};

}  // namespace velto::platform::fake
