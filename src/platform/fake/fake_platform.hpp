#pragma once
// A platform for unit tests: every interface is a fake the test can steer and inspect.

#include "platform/fake/fake_tray.hpp"
#include "platform/platform.hpp"

namespace velto::platform::fake {

struct FakePlatform {
    FakePlatform() { platform.create_tray = tray_host.factory(); }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    FakeTrayHost tray_host;
    Platform platform;
};

}  // namespace velto::platform::fake
