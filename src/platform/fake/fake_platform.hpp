#pragma once
// A platform for unit tests: every interface is a fake the test can steer and inspect.

#include "platform/fake/fake_sound.hpp"
#include "platform/fake/fake_tray.hpp"
#include "platform/platform.hpp"

namespace velto::platform::fake {

struct FakePlatform {
    FakePlatform() {
        platform.create_tray = tray_host.factory();
        platform.sound = std::make_unique<FakeSound>();
    }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    FakeTrayHost tray_host;
    Platform platform;

    // The fake behind platform.sound (while the test has not replaced it).
    FakeSound& sound() { return static_cast<FakeSound&>(*platform.sound); }
};

}  // namespace velto::platform::fake
