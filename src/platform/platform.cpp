#include "platform/platform.hpp"

#include "core/logging.hpp"
#include "platform/linux/logind_power.hpp"
#include "platform/linux/power_supply.hpp"
#include "platform/linux/processes_linux.hpp"
#include "platform/linux/pulse_audio.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/x11_hotkeys.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/linux/x11/x11_screens.hpp"
#include "platform/linux/x11/x11_selection.hpp"
#include "platform/linux/x11/x11_window_list.hpp"
#include "platform/linux/x11/x11_windows.hpp"
#include "platform/linux/x11/xi2_capture.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"

namespace velto::platform {

std::unique_ptr<Platform> make_platform() {
    auto p = std::make_unique<Platform>();
    p->create_tray = [](TrayOptions options) { return platform::create_tray(std::move(options)); };
    p->sound = create_sound();
    p->clipboard = x11::make_clipboard();
    p->keyboard = account_keyboard(x11::create_xtest_keyboard(), p->held_input);
    p->processes = linux_impl::create_processes();
    p->window_list = x11::create_window_list();
    p->screens = x11::create_screens();
    p->audio = create_pulse_audio();
    p->power = create_logind_power();
    p->battery = create_power_supply_battery();
    p->windows = x11::create_x11_windows();
    p->screen_capture = x11::make_screen_capture();
    p->selection = x11::create_selection();
    p->hotkeys = x11::create_x11_hotkeys();
    p->input_capture = x11::create_input_capture();
    p->notifications = create_notifications();
    if (auto pointer = x11::XTestPointer::open()) p->pointer = account_pointer(std::move(*pointer), p->held_input);
    else Logger::log(LogCategory::Error, "The pointer cannot be driven: " + pointer.error());
    // A run's hot key fires whatever modifiers the runs hold.
    follow_held_modifiers(*p->held_input, *p->hotkeys);
    return p;
}

}  // namespace velto::platform
