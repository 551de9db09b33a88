// A program killed while a run holds keys and a button leaves them down on the X server; the
// next start lets go of what its record names and the server still reports down, and of
// nothing else, then removes the record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/held_input.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"
#include "platform/platform.hpp"
#include "temp_dir.hpp"
#include "x11_suite.hpp"

// Xlib's macros last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velto::engine {
namespace {

// The user's side of the display: what is down, and keys the user presses.
class Desk {
public:
    Desk() : d_(XOpenDisplay(nullptr)) {
        if (d_ == nullptr) throw std::runtime_error("cannot open the display");
    }
    ~Desk() { XCloseDisplay(d_); }
    bool key_down(KeySym sym) {
        char keys[32] = {};
        XQueryKeymap(d_, keys);
        const KeyCode code = XKeysymToKeycode(d_, sym);
        return (keys[code / 8] & (1 << (code % 8))) != 0;
    }
    bool left_button_down() {
        ::Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(d_, DefaultRootWindow(d_), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return (mask & Button1Mask) != 0;
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), down ? True : False, CurrentTime);
        XSync(d_, False);
    }

private:
    ::Display* d_;
};

// Starts the holding program; answers its pid once it said it holds its input.
pid_t start_holding(const std::filesystem::path& record) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::execl(VELTO_HOLDING, VELTO_HOLDING, record.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string said;
    pollfd p{out[0], POLLIN, 0};
    while (said.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
        char chunk[64];
        const auto n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) break;
        said.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (said != "held\n") {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

class HeldInputAfterAKill : public test::X11Suite<> {};

TEST_F(HeldInputAfterAKill, TheNextStartLetsGoOfWhatTheKilledRunHeldAndOfNothingElse) {
    test::TempDir dir;
    const std::filesystem::path record = dir.path() / "held-input.json";
    Desk desk;
    const pid_t holder = start_holding(record);
    ASSERT_GT(holder, 0) << "the holding program did not start";
    ASSERT_TRUE(std::filesystem::exists(record));
    ASSERT_EQ(::kill(holder, SIGKILL), 0);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);

    // The killed program's keys and button stay down on the server.
    EXPECT_TRUE(desk.key_down(XK_Shift_L));
    EXPECT_TRUE(desk.key_down(XK_a));
    EXPECT_TRUE(desk.left_button_down());
    // Meanwhile the user let go of A and holds Control, which no run pressed.
    desk.key(XK_a, false);
    desk.key(XK_Control_L, true);

    platform::Platform os;
    os.keyboard = platform::account_keyboard(platform::linux::x11::create_xtest_keyboard(), os.held_input);
    auto pointer = platform::linux::x11::XTestPointer::open();
    ASSERT_TRUE(pointer) << pointer.error();
    os.pointer = platform::account_pointer(std::move(*pointer), os.held_input);
    auto released = release_left_over_input(os, record);
    ASSERT_TRUE(released) << released.error();
    EXPECT_EQ(released->keys, std::vector<platform::KeySym>{XK_Shift_L});
    EXPECT_EQ(released->buttons, std::vector<platform::MouseButton>{platform::MouseButton::Left});

    EXPECT_FALSE(desk.key_down(XK_Shift_L));
    EXPECT_FALSE(desk.left_button_down());
    EXPECT_TRUE(desk.key_down(XK_Control_L)) << "the user's own key was let go of";
    EXPECT_FALSE(std::filesystem::exists(record));
    desk.key(XK_Control_L, false);

    // A start with no record lets go of nothing; the record kept from then on follows the holds.
    auto kept = HeldInputRecord::start(os, record);
    {
        platform::InputHolderScope run;
        ASSERT_TRUE(os.keyboard->press(XK_Shift_L));
        kept->flush();
        EXPECT_TRUE(std::filesystem::exists(record));
        os.keyboard->release_held();
        kept->flush();
        EXPECT_FALSE(std::filesystem::exists(record)) << "nothing is held, so no record is left";
    }
}

}  // namespace
}  // namespace velto::engine
