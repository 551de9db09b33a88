#include "platform/platform.hpp"

#include "platform/linux/x11/x11_clipboard.hpp"

namespace velto::platform {

std::unique_ptr<Platform> make_platform() {
    auto p = std::make_unique<Platform>();
    p->create_tray = [](TrayOptions options) { return platform::create_tray(std::move(options)); };
    p->sound = create_sound();
    p->clipboard = x11::make_clipboard();
    return p;
}

}  // namespace velto::platform
