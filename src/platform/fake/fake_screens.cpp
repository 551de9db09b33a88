/*
 * Returns the configured monitor list or, once refuse() was called, its error; set_monitors()
 * replaces the list but does not lift the refusal.
 */
#include "platform/fake/fake_screens.hpp"

namespace velto::platform::fake {

std::expected<std::vector<ScreenMonitor>, std::string> FakeScreens::monitors() {
    std::lock_guard lock(mutex_);
    if (refusal_) return std::unexpected(*refusal_);
    return monitors_;
}

void FakeScreens::set_monitors(std::vector<ScreenMonitor> monitors) {
    std::lock_guard lock(mutex_);
    monitors_ = std::move(monitors);
}

void FakeScreens::refuse(std::string error) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(error);
}

}  // namespace velto::platform::fake
