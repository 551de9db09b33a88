#include "platform/platform.hpp"

namespace velto::platform {

std::unique_ptr<Platform> make_platform() {
    auto p = std::make_unique<Platform>();
    p->create_tray = [](TrayOptions options) { return platform::create_tray(std::move(options)); };
    p->sound = create_sound();
    return p;
}

}  // namespace velto::platform
