#pragma once
// A platform for unit tests: every interface is a fake the test can steer and inspect.

#include "platform/fake/fake_input.hpp"
#include "platform/fake/fake_screen_capture.hpp"
#include "platform/fake/fake_sound.hpp"
#include "platform/fake/fake_tray.hpp"
#include "platform/platform.hpp"

namespace velto::platform::fake {

struct FakePlatform {
    FakePlatform() {
        platform.create_tray = tray_host.factory();
        platform.sound = std::make_unique<FakeSound>();
        platform.pointer = std::make_unique<FakePointer>(input);
        platform.keyboard = std::make_unique<FakeKeyboard>(input);
        platform.clipboard = std::make_unique<FakeClipboard>();
        platform.screen_capture = std::make_unique<FakeScreenCapture>();
    }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    FakeTrayHost tray_host;
    // What the pointer and the keyboard were asked to do, in one order.
    std::shared_ptr<InputJournal> input = std::make_shared<InputJournal>();
    Platform platform;

    // The fake behind platform.sound (while the test has not replaced it).
    FakeSound& sound() { return static_cast<FakeSound&>(*platform.sound); }
    FakeClipboard& clipboard() { return static_cast<FakeClipboard&>(*platform.clipboard); }
    FakeScreenCapture& screen_capture() { return static_cast<FakeScreenCapture&>(*platform.screen_capture); }
};

}  // namespace velto::platform::fake
