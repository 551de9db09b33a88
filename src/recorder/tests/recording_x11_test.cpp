// Recording on a real display: input sent through XTEST by this test stands for the user's
// (other programs' synthetic input is recorded like a person's), and input sent by the
// program's own input layer must stay out of the recording.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "command_context.hpp"
#include "dispatch/dispatcher.hpp"
#include "macros/repository.hpp"
#include "platform/linux/x11/xi2_capture.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"
#include "recorder/commands.hpp"
#include "temp_dir.hpp"
#include "x11_suite.hpp"

// Last: Xlib's macros (None, Bool …) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace velto::recorder {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Runs a program from an argument vector and waits for it; its exit status.
int run_program(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another program's input: XTEST on a connection of the test's own.
class Driver {
public:
    explicit Driver(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
    ~Driver() {
        if (d_ != nullptr) XCloseDisplay(d_);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    bool ok() const { return d_ != nullptr; }

    void key_code(unsigned code, bool down) {
        XTestFakeKeyEvent(d_, code, down ? True : False, CurrentTime);
        XSync(d_, False);
    }
    void tap_code(unsigned code) {
        key_code(code, true);
        key_code(code, false);
    }
    unsigned code_of(KeySym sym) { return XKeysymToKeycode(d_, sym); }
    void type(const std::string& ascii) {
        for (char c : ascii) tap_code(code_of(static_cast<KeySym>(c)));
    }
    void move(int x, int y) {
        XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
        XSync(d_, False);
    }
    // A program's warp: the pointer moves without any device motion.
    void warp(int x, int y) {
        XWarpPointer(d_, None, DefaultRootWindow(d_), 0, 0, 0, 0, x, y);
        XSync(d_, False);
    }
    void click(unsigned button) {
        XTestFakeButtonEvent(d_, button, True, CurrentTime);
        XTestFakeButtonEvent(d_, button, False, CurrentTime);
        XSync(d_, False);
    }

private:
    ::Display* d_;
};

class RecordingOnX11 : public test::X11Suite<> {
protected:
    RecordingOnX11() {
        register_recorder_commands(commands);
        fixture.platform.platform.input_capture = platform::linux::x11::create_input_capture(desktop_->display());
    }

    ordered_json ok(std::string_view name, const json& args = json::object()) {
        // Each recording counts from 1 again: count the notices since its start.
        if (name == "start_recording") mark_ = fixture.app.events().size();
        auto r = dispatch::Dispatcher::run_body(*commands.find(name), args, fixture.context);
        if (!r) throw std::runtime_error(std::string(name) + ": " + r.error().dump());
        return *r;
    }

    std::size_t captured() const {
        std::size_t n = 0;
        const auto events = fixture.app.events();
        for (std::size_t i = mark_; i < events.size(); ++i)
            if (events[i].event == "recording-action-captured") n = events[i].payload.get<std::size_t>();
        return n;
    }
    ::testing::AssertionResult wait_for_captured(std::size_t n) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (captured() < n) {
            if (std::chrono::steady_clock::now() > deadline)
                return ::testing::AssertionFailure() << "captured " << captured() << " of " << n;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ::testing::AssertionSuccess();
    }

    // The stored macro's actions other than delays, as "text:hello", "left_click:300,200", "key:KeyZ:z".
    std::vector<std::string> save_and_read(const std::string& name) {
        const std::string id = ok("save_pending_recording", {{"name", name}}).get<std::string>();
        auto stored = macros::repository::get_macro_with_actions(fixture.database, id);
        if (!stored) throw std::runtime_error(stored.error().message);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < stored->actions.size(); ++i) {
            const auto& a = stored->actions[i];
            EXPECT_EQ(a.position, static_cast<std::int64_t>(i));
            EXPECT_EQ(a.macro_id, id);
            const json p = json::parse(a.parameters);
            if (a.action_type == "delay") continue;
            if (a.action_type == "text_category") out.push_back("text:" + p["text"].get<std::string>());
            else if (a.action_type == "key_category") out.push_back("key:" + p.value("capturedKey", p.dump()));
            else if (a.action_type.ends_with("_click"))
                out.push_back(a.action_type + ":" + p["x"].dump() + "," + p["y"].dump());
            else out.push_back(a.action_type);
        }
        return out;
    }

    // Move to (300, 200), type, wait for the pause to close the run, click, press F9.
    void record_typing_then_click(Driver& user, const std::function<void()>& type) {
        ok("start_recording", {{"withMovements", false}});
        user.move(300, 200);
        type();
        ASSERT_TRUE(wait_for_captured(1));  // the run closes after 500 ms without a key
        user.click(1);
        ASSERT_TRUE(wait_for_captured(2));
        user.tap_code(user.code_of(XK_F9));
        // F9 is not recorded, so nothing further is counted; a key after it would be.
        ok("request_stop_recording");
        const ordered_json preview = ok("stop_recording");
        EXPECT_EQ(preview["can_save"], true);
        EXPECT_EQ(captured(), 2u);  // F9 added nothing
    }

    std::size_t mark_ = 0;
    test::TempDir dir;
    test::TestContext fixture{dir.path() / "data"};
    dispatch::CommandSet commands;
};

TEST_F(RecordingOnX11, TypingAndAClickBecomeATextAndAClickAtTheirPlace) {
    Driver user(desktop_->display());
    ASSERT_TRUE(user.ok());
    record_typing_then_click(user, [&] { user.type("hello"); });
    EXPECT_EQ(save_and_read("typed"), (std::vector<std::string>{"text:hello", "left_click:300,200"}));
}

TEST_F(RecordingOnX11, AClickAfterAWarpIsRecordedWhereThePointerIs) {
    Driver user(desktop_->display());
    ASSERT_TRUE(user.ok());
    user.move(10, 10);
    ok("start_recording", {{"withMovements", false}});
    user.warp(420, 310);
    user.click(1);
    ASSERT_TRUE(wait_for_captured(1));
    ok("request_stop_recording");
    ok("stop_recording");
    EXPECT_EQ(save_and_read("warped"), (std::vector<std::string>{"left_click:420,310"}));
}

TEST_F(RecordingOnX11, AFrenchLayoutRecordsWhatItTypes) {
    ASSERT_EQ(run_program({"setxkbmap", "-display", desktop_->display(), "fr"}), 0);
    struct Restore {
        ~Restore() { run_program({"setxkbmap", "-display", desktop_->display(), "us"}); }
    } restore;
    Driver user(desktop_->display());  // opened after the change: it reads the French keymap
    ASSERT_TRUE(user.ok());
    record_typing_then_click(user, [&] {
        user.type("hello");
        user.tap_code(24);  // where a US keyboard has Q
        user.key_code(user.code_of(XK_Shift_L), true);
        user.tap_code(24);
        user.key_code(user.code_of(XK_Shift_L), false);
        // The dead circumflex types nothing itself; with the "e" after it, the two type "ê".
        user.tap_code(user.code_of(XK_dead_circumflex));
        user.tap_code(user.code_of(XK_e));
    });
    EXPECT_EQ(save_and_read("azerty"), (std::vector<std::string>{"text:helloaAê", "left_click:300,200"}));
}

TEST_F(RecordingOnX11, InputOfTheProgramsOwnInputLayerIsNotRecorded) {
    Driver user(desktop_->display());
    ASSERT_TRUE(user.ok());
    auto keyboard = platform::linux::x11::create_xtest_keyboard(desktop_->display());
    auto pointer = platform::linux::x11::XTestPointer::open(desktop_->display());
    ASSERT_TRUE(pointer) << pointer.error();
    user.move(100, 100);

    ok("start_recording", {{"withMovements", true}});
    ASSERT_TRUE((*pointer)->move_to(500, 400));
    ASSERT_TRUE((*pointer)->click(platform::MouseButton::Left));
    ASSERT_TRUE(keyboard->press(XK_x));
    ASSERT_TRUE(keyboard->release(XK_x));
    ASSERT_TRUE(keyboard->press(XK_Delete));
    ASSERT_TRUE(keyboard->release(XK_Delete));
    // Then the user presses Escape: the first thing recorded.
    user.tap_code(user.code_of(XK_Escape));
    ASSERT_TRUE(wait_for_captured(1));
    EXPECT_EQ(captured(), 1u);
    ok("stop_recording");
    EXPECT_EQ(save_and_read("own input"), (std::vector<std::string>{"key:Escape:Escape"}));
}

TEST_F(RecordingOnX11, EachRecordingEndsItsCapture) {
    Driver user(desktop_->display());
    ASSERT_TRUE(user.ok());
    for (int round = 0; round < 2; ++round) {
        ok("start_recording", {{"withMovements", false}});
        user.tap_code(user.code_of(XK_Delete));
        ASSERT_TRUE(wait_for_captured(1));
        ok("stop_recording");
        ok("discard_pending_recording");
    }
    // Input between recordings reaches no one; a stopped recording holds no capture.
    user.tap_code(user.code_of(XK_Delete));
    std::size_t threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "input-capture" || name == "event-processor" || name == "flush-timer") ++threads;
    }
    EXPECT_EQ(threads, 0u);
}

TEST_F(RecordingOnX11, ADisplayThatGoesAwayEndsTheCaptureButNotTheRecording) {
    auto other = std::make_unique<test::PrivateDesktop>();
    const std::string name = other->display();
    fixture.platform.platform.input_capture = platform::linux::x11::create_input_capture(name);
    {
        Driver user(name);
        ASSERT_TRUE(user.ok());
        ok("start_recording", {{"withMovements", false}});
        user.tap_code(user.code_of(XK_Delete));
        ASSERT_TRUE(wait_for_captured(1));
    }
    other.reset();  // the X server ends
    ok("stop_recording");
    EXPECT_EQ(save_and_read("before the end"), (std::vector<std::string>{"key:Delete:Delete"}));
    ::setenv("DISPLAY", desktop_->display().c_str(), 1);
}

}  // namespace
}  // namespace velto::recorder
