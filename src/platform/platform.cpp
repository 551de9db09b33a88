#include "platform/platform.hpp"

#include "core/logging.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"

namespace velto::platform {

std::unique_ptr<Platform> make_platform() {
    auto p = std::make_unique<Platform>();
    p->create_tray = [](TrayOptions options) { return platform::create_tray(std::move(options)); };
    p->sound = create_sound();
    p->clipboard = x11::make_clipboard();
    p->keyboard = x11::create_xtest_keyboard();
    p->screen_capture = x11::make_screen_capture();
    if (auto pointer = x11::XTestPointer::open()) p->pointer = std::move(*pointer);
    else Logger::log(LogCategory::Error, "The pointer cannot be driven: " + pointer.error());
    return p;
}

}  // namespace velto::platform
