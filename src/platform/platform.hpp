#pragma once
// The operating system as the program sees it: one aggregate of the platform interfaces,
// made once by make_platform() and owned by the program for its whole life. Command bodies
// and action arms reach it through their context, never through globals, so tests hand
// them fakes (fake/fake_platform.hpp).
//
// Each interface is one header beside this one, shaped by what the program needs; the
// back end for this machine lives in linux/, and CMakeLists.txt picks it.

#include <memory>

#include "platform/audio.hpp"
#include "platform/battery.hpp"
#include "platform/held_input.hpp"
#include "platform/hotkeys.hpp"
#include "platform/input.hpp"
#include "platform/notifications.hpp"
#include "platform/power.hpp"
#include "platform/processes.hpp"
#include "platform/recording.hpp"
#include "platform/screen_capture.hpp"
#include "platform/screens.hpp"
#include "platform/selection.hpp"
#include "platform/sound.hpp"
#include "platform/tray.hpp"
#include "platform/window_list.hpp"
#include "platform/windows.hpp"

namespace velto::platform {

struct Platform {
    // Makes the notification-area icon; the set-up step makes the program's one with it.
    TrayFactory create_tray;
    // The theme's event sounds and the bell. Null: this platform has no sound.
    std::unique_ptr<Sound> sound;
    // Who holds which key and button of the pointer and keyboard below (never null).
    std::shared_ptr<InputLedger> held_input = std::make_shared<InputLedger>();
    // Synthesised input and the clipboard. Null: not available on this platform. Both count
    // their presses in held_input (account_keyboard, account_pointer).
    std::unique_ptr<Pointer> pointer;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<Clipboard> clipboard;
    // Starting, listing and ending other programs. Null: not available on this platform.
    std::unique_ptr<Processes> processes;
    // The top-level windows and the monitors. Null: not available on this platform.
    std::unique_ptr<WindowList> window_list;
    std::unique_ptr<Screens> screens;
    // The default playback device, and the power and session of the login manager.
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Power> power;
    // Mains or battery, and the batteries' charge. Null: not available on this platform.
    std::unique_ptr<Battery> battery;
    // Other programs' windows. Null: not available on this platform.
    std::unique_ptr<Windows> windows;
    // Reading the screen into memory. Null: this platform cannot capture it.
    std::unique_ptr<ScreenCapture> screen_capture;
    // The overlays that let the user point at the screen. Null: not available on this platform.
    std::unique_ptr<Selection> selection;
    // System-wide hot keys and the keys held now. Null: not available on this platform.
    std::unique_ptr<HotKeys> hotkeys;
    // The user's own keyboard and pointer, desktop-wide, while a recording runs. Null: not
    // available on this platform.
    std::unique_ptr<InputCapture> input_capture;
    // The desktop's notifications and the message box that stands in for them.
    std::unique_ptr<Notifications> notifications;
};

// This build's back ends. Call it after the toolkit is initialised.
std::unique_ptr<Platform> make_platform();

}  // namespace velto::platform
