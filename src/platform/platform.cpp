#include "platform/platform.hpp"

#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"

namespace velto::platform {

std::unique_ptr<Platform> make_platform() {
    auto p = std::make_unique<Platform>();
    p->create_tray = [](TrayOptions options) { return platform::create_tray(std::move(options)); };
    p->sound = create_sound();
    p->clipboard = x11::make_clipboard();
    p->keyboard = x11::create_xtest_keyboard();
    return p;
}

}  // namespace velto::platform
