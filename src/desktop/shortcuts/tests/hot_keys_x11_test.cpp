// The handler behind the real X listener, pressed through XTest on a private display.

#include <gtest/gtest.h>

#include <initializer_list>

#include "platform/held_input.hpp"
#include "platform/linux/x11/x11_hotkeys.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "shortcut_fixture.hpp"
#include "x11_suite.hpp"

// Last: Xlib's macros (None, Bool) would clash with the names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace velto::desktop::shortcuts::test {
namespace {

constexpr const char* kQuick = "0c0c0c0c-2222-3333-4444-555555555555";
constexpr const char* kLong = "0d0d0d0d-2222-3333-4444-555555555555";

// Another client of the display: it types through XTest and can hold a grab of its own.
class Client {
public:
    Client() : d_(XOpenDisplay(nullptr)) {
        if (d_ == nullptr) throw std::runtime_error("cannot open the display");
    }
    ~Client() { XCloseDisplay(d_); }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, sym), down ? True : False, CurrentTime);
        XSync(d_, False);
    }
    void press(std::initializer_list<KeySym> keys) {
        for (KeySym k : keys) key(k, true);
    }
    void release(std::initializer_list<KeySym> keys) {
        for (KeySym k : keys) key(k, false);
    }
    void tap(std::initializer_list<KeySym> keys) {
        press(keys);
        release(keys);
    }
    void grab(KeySym sym, unsigned mods) {
        XGrabKey(d_, XKeysymToKeycode(d_, sym), mods, DefaultRootWindow(d_), False, GrabModeAsync, GrabModeAsync);
        XSync(d_, False);
    }
    void ungrab(KeySym sym, unsigned mods) {
        XUngrabKey(d_, XKeysymToKeycode(d_, sym), mods, DefaultRootWindow(d_));
        XSync(d_, False);
    }

private:
    ::Display* d_;
};

class GlobalHotKeysTest : public velto::test::X11Suite<ShortcutFixture> {
protected:
    void SetUp() override {
        store_macro(kQuick, "Quick", 5);
        store_macro(kLong, "Long", 60000);
        ctx.platform.platform.hotkeys = platform::linux::x11::create_x11_hotkeys();
        make_handler();
        auto started = start_hot_key_handler_for_test();
        ASSERT_TRUE(started) << started.error();
        auto f9 = register_f9(*ctx.platform.platform.hotkeys);
        ASSERT_TRUE(f9) << f9.error();
        client_ = std::make_unique<Client>();
    }

    void TearDown() override {
        for (const auto& info : ctx.executions.list()) ctx.executions.stop(info.execution_id);
        eventually([&] { return !handler->busy() && runs_in_flight() == 0; });
        // The listener goes before the handler it calls.
        ctx.platform.platform.hotkeys.reset();
    }

    std::expected<void, std::string> start_hot_key_handler_for_test() {
        return ctx.platform.platform.hotkeys->start(
            [h = handler.get()](const platform::HotKey& key, platform::HotKeyState state) { h->on_hot_key(key, state); });
    }

    void bind(const char* shortcut, const char* id, const char* mode = "debounce") {
        auto bound = call("register_native_shortcut",
                          {{"shortcut", shortcut}, {"filePath", id}, {"fileName", "Target"}, {"executionMode", mode}});
        ASSERT_TRUE(bound) << bound.error();
    }
    std::size_t started() const { return count("macro-execution-started"); }

    std::unique_ptr<Client> client_;
};

TEST_F(GlobalHotKeysTest, F9PressedTellsThePage) {
    client_->tap({XK_F9});
    EXPECT_TRUE(eventually([&] { return count("f9-pressed") == 1; }));
}

// One run, after the release; none while the keys are down.
TEST_F(GlobalHotKeysTest, ADeferredCombinationStartsOneRunAfterItsRelease) {
    bind("Ctrl+Shift+K", kQuick);
    client_->press({XK_Control_L, XK_Shift_L, XK_k});
    // Some polls go by while the keys are down.
    EXPECT_FALSE(eventually([&] { return started() > 0; }, 4 * kPendingPollInterval));
    client_->release({XK_k, XK_Shift_L, XK_Control_L});
    ASSERT_TRUE(eventually([&] { return started() == 1; }));
    EXPECT_EQ(events("macro-execution-started")[0]["macroId"], kQuick);
    ASSERT_TRUE(eventually([&] { return !handler->busy(); }));
    EXPECT_EQ(started(), 1u);
}

TEST_F(GlobalHotKeysTest, AnInstantTargetRunsAtThePress) {
    ASSERT_TRUE(call("configure_overlay_shortcut", {{"shortcut", "Ctrl+Alt+O"}}));
    client_->press({XK_Control_L, XK_Alt_L, XK_o});
    EXPECT_TRUE(eventually([&] { return overlay_toggles == 1; }));
    client_->release({XK_o, XK_Alt_L, XK_Control_L});
}

TEST_F(GlobalHotKeysTest, ACombinationHeldPastTwoSecondsStartsNothing) {
    bind("Ctrl+H", kQuick);
    client_->press({XK_Control_L, XK_h});
    const auto pressed_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return std::chrono::steady_clock::now() - pressed_at > kPendingHoldLimit + 100ms; }, 5s));
    client_->release({XK_h, XK_Control_L});
    ASSERT_TRUE(eventually([&] { return !handler->busy(); }));
    EXPECT_EQ(started(), 0u);
}

TEST_F(GlobalHotKeysTest, APressWhileTheMacroRunsStopsIt) {
    bind("Ctrl+R", kLong, "instant");
    client_->tap({XK_Control_L, XK_r});
    ASSERT_TRUE(eventually([&] { return ctx.executions.list().size() == 1; }));
    client_->tap({XK_Control_L, XK_r});
    ASSERT_TRUE(eventually([&] { return count("macro-execution-stopped") == 1; }));
    EXPECT_EQ(started(), 1u);
}

// The press made while suspended would have started its run before the one after resuming.
TEST_F(GlobalHotKeysTest, SuspendedShortcutsFireNothing) {
    bind("Ctrl+S", kQuick, "instant");
    ASSERT_TRUE(call("suspend_native_shortcuts"));
    client_->tap({XK_Control_L, XK_s});
    client_->tap({XK_F9});
    ASSERT_TRUE(call("resume_native_shortcuts"));
    client_->tap({XK_Control_L, XK_s});
    ASSERT_TRUE(eventually([&] { return count("macro-execution-completed") == 1; }));
    EXPECT_EQ(started(), 1u);
    EXPECT_EQ(count("f9-pressed"), 0u);
}

TEST_F(GlobalHotKeysTest, ACombinationFiresWithNumLockOn) {
    bind("Ctrl+N", kQuick, "instant");
    client_->tap({XK_Num_Lock});
    client_->tap({XK_Control_L, XK_n});
    client_->tap({XK_Num_Lock});
    EXPECT_TRUE(eventually([&] { return started() == 1; }));
}

// A run holds Shift through the program's keyboard while the user presses and lets go of a
// combination bound to run after its release: the run's Shift is not the user's, so the
// target runs once the user's keys are up, with or without Shift in the combination.
TEST_F(GlobalHotKeysTest, ADeferredCombinationRunsAfterItsReleaseWhileARunHoldsShift) {
    auto& platform = ctx.platform.platform;
    platform.keyboard = platform::account_keyboard(platform::linux::x11::create_xtest_keyboard(), platform.held_input);
    platform::follow_held_modifiers(*platform.held_input, *platform.hotkeys);
    const struct {
        const char* name;
        const char* bound;
    } cases[] = {{"without Shift", "Ctrl+Alt+K"}, {"with Shift", "Shift+Ctrl+Alt+K"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bind(c.bound, kQuick);
        const std::size_t before = started();
        platform::InputHolderScope run;
        ASSERT_TRUE(platform.keyboard->press(XK_Shift_L));
        // Answered once the listener has taken the run's Shift in (F9 is held already).
        ASSERT_TRUE(platform.hotkeys->register_hot_key(platform::parse_hot_key("F9").value()));
        client_->tap({XK_Control_L, XK_Alt_L, XK_k});
        EXPECT_TRUE(eventually([&] { return started() == before + 1; }, 1500ms));
        ASSERT_TRUE(platform.keyboard->release(XK_Shift_L));
        ASSERT_TRUE(eventually([&] { return !handler->busy() && runs_in_flight() == 0; }));
        ASSERT_TRUE(call("unregister_native_shortcut", {{"shortcut", c.bound}}));
    }
}

TEST_F(GlobalHotKeysTest, ACombinationAnotherClientHoldsIsARegistrationError) {
    client_->grab(XK_j, ControlMask);
    auto refused = call("register_native_shortcut", {{"shortcut", "Ctrl+J"}, {"filePath", kQuick}, {"fileName", "Quick"}});
    client_->ungrab(XK_j, ControlMask);
    ASSERT_FALSE(refused);
    EXPECT_EQ(
        refused.error().dump(),
        R"({"System":{"Permission":{"action":"register_shortcut","details":"Failed to register shortcut 'Ctrl+J': control+KeyJ is already taken by another program"}}})");
    EXPECT_TRUE(call("list_native_shortcuts")->empty());
}

}  // namespace
}  // namespace velto::desktop::shortcuts::test
