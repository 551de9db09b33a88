/*
 * Assembles a Platform whose parts are fakes and gives tests typed access to them. The constructor
 * fills each slot, code under test uses platform, and the test steers the same objects through the
 * accessors. Pointer and keyboard are the exception: they have no accessor and are observed
 * through the shared input journal.
 */
#pragma once
// A platform for unit tests: every interface is a fake the test can steer and inspect.

#include "platform/fake/fake_audio.hpp"
#include "platform/fake/fake_battery.hpp"
#include "platform/fake/fake_hotkeys.hpp"
#include "platform/fake/fake_input.hpp"
#include "platform/fake/fake_notifications.hpp"
#include "platform/fake/fake_power.hpp"
#include "platform/fake/fake_processes.hpp"
#include "platform/fake/fake_recording.hpp"
#include "platform/fake/fake_screen_capture.hpp"
#include "platform/fake/fake_screens.hpp"
#include "platform/fake/fake_selection.hpp"
#include "platform/fake/fake_sound.hpp"
#include "platform/fake/fake_tray.hpp"
#include "platform/fake/fake_window_list.hpp"
#include "platform/fake/fake_windows.hpp"
#include "platform/platform.hpp"

namespace velto::platform::fake {

struct FakePlatform {
    FakePlatform() {
        platform.create_tray = tray_host.factory();
        platform.sound = std::make_unique<FakeSound>();
        // The slot holds whatever account_pointer returns, not necessarily the FakePointer, which
        // is why no accessor casts it. Pointer and keyboard get the same journal and the same
        // held_input, so their entries share one order.
        platform.pointer = account_pointer(std::make_unique<FakePointer>(input), platform.held_input);
        platform.keyboard = account_keyboard(std::make_unique<FakeKeyboard>(input), platform.held_input);
        platform.clipboard = std::make_unique<FakeClipboard>();
        platform.processes = std::make_unique<FakeProcesses>();
        platform.window_list = std::make_unique<FakeWindowList>();
        platform.screens = std::make_unique<FakeScreens>();
        platform.audio = std::make_unique<FakeAudio>();
        platform.power = std::make_unique<FakePower>();
        platform.battery = std::make_unique<FakeBattery>();
        platform.windows = std::make_unique<FakeWindows>();
        platform.screen_capture = std::make_unique<FakeScreenCapture>();
        platform.selection = std::make_unique<FakeSelection>();
        platform.hotkeys = std::make_unique<FakeHotKeys>();
        platform.notifications = std::make_unique<FakeNotifications>();
        platform.input_capture = std::make_unique<FakeInputCapture>();
    }
    // Declaring these also suppresses the implicit moves, so the object stays where it was built;
    // pass it by reference.
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // Declared before platform, like input, so both are ready when the constructor body uses them
    // and are destroyed after platform.
    FakeTrayHost tray_host;
    // What the pointer and the keyboard were asked to do, in one order.
    std::shared_ptr<InputJournal> input = std::make_shared<InputJournal>();
    Platform platform;

    // The fake behind platform.sound (while the test has not replaced it).
    FakeSound& sound() { return static_cast<FakeSound&>(*platform.sound); }
    // The cast is unchecked here and in the accessors below. Each is valid only while its slot
    // holds the fake the constructor put there; after replacing one with another type, keep your
    // own reference to it.
    FakeClipboard& clipboard() { return static_cast<FakeClipboard&>(*platform.clipboard); }
    FakeProcesses& processes() { return static_cast<FakeProcesses&>(*platform.processes); }
    FakeWindowList& window_list() { return static_cast<FakeWindowList&>(*platform.window_list); }
    FakeScreens& screens() { return static_cast<FakeScreens&>(*platform.screens); }
    FakeAudio& audio() { return static_cast<FakeAudio&>(*platform.audio); }
    FakePower& power() { return static_cast<FakePower&>(*platform.power); }
    FakeBattery& battery() { return static_cast<FakeBattery&>(*platform.battery); }
    FakeWindows& windows() { return static_cast<FakeWindows&>(*platform.windows); }
    FakeScreenCapture& screen_capture() { return static_cast<FakeScreenCapture&>(*platform.screen_capture); }
    FakeSelection& selection() { return static_cast<FakeSelection&>(*platform.selection); }
    FakeHotKeys& hotkeys() { return static_cast<FakeHotKeys&>(*platform.hotkeys); }
    FakeInputCapture& input_capture() { return static_cast<FakeInputCapture&>(*platform.input_capture); }
    FakeNotifications& notifications() { return static_cast<FakeNotifications&>(*platform.notifications); }
};

}  // namespace velto::platform::fake
