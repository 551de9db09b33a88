// A program that holds Shift and the left button the way a run of Velto does, keeps the
// record of it in the file named by its argument, says "held" and waits to be killed.
#include <unistd.h>

#include <cstdio>

#include <X11/keysym.h>

#include "engine/held_input.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    using namespace velto;
    if (argc != 2) return 2;
    platform::linux::x11::init_threads();
    platform::Platform os;
    os.keyboard = platform::account_keyboard(platform::linux::x11::create_xtest_keyboard(), os.held_input);
    auto pointer = platform::linux::x11::XTestPointer::open();
    if (!pointer) return 3;
    os.pointer = platform::account_pointer(std::move(*pointer), os.held_input);
    auto record = engine::HeldInputRecord::start(os, argv[1]);
    platform::InputHolderScope run;
    if (!os.keyboard->press(XK_Shift_L) || !os.keyboard->press(XK_a) || !os.pointer->press(platform::MouseButton::Left))
        return 4;
    record->flush();
    std::puts("held");
    std::fflush(stdout);
    for (;;) ::pause();
}
