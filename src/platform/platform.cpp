/*
 * Fills the aggregate with the Linux and X11 back ends, then ties together those that share state.
 * The keyboard and the pointer are both wrapped around the one held_input ledger, and the hot keys
 * are set to follow that same ledger. A pointer that cannot be opened is logged, and the rest of
 * the platform is still returned.
 */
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
    p->clipboard = linux::x11::make_clipboard();
    // The ledger exists already, made by Platform's member initialiser, so both wrappers can share
    // it.
    p->keyboard = account_keyboard(linux::x11::create_xtest_keyboard(), p->held_input);
    p->processes = linux::create_processes();
    p->window_list = linux::x11::create_window_list();
    p->screens = linux::x11::create_screens();
    p->audio = linux::create_pulse_audio();
    p->power = linux::create_logind_power();
    p->battery = linux::create_power_supply_battery();
    p->windows = linux::x11::create_x11_windows();
    p->screen_capture = linux::x11::make_screen_capture();
    p->selection = linux::x11::create_selection();
    // Has to be set before follow_held_modifiers below, which dereferences it.
    p->hotkeys = linux::x11::create_x11_hotkeys();
    p->input_capture = linux::x11::create_input_capture();
    p->notifications = create_notifications();
    // On failure p->pointer stays null. The else branch still sees the variable declared in the
    // condition, and reads the error from it.
    if (auto pointer = linux::x11::XTestPointer::open()) p->pointer = account_pointer(std::move(*pointer), p->held_input);
    else core::Logger::log(core::LogCategory::Error, "The pointer cannot be driven: " + pointer.error());
    // A run's hot key fires whatever modifiers the runs hold.
    follow_held_modifiers(*p->held_input, *p->hotkeys);
    return p;
}

}  // namespace velto::platform
