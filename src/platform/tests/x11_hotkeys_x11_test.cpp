#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/held_input.hpp"
#include "platform/linux/x11/display.hpp"
#include "platform/linux/x11/x11_hotkeys.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "x11_suite.hpp"

namespace velto::platform::linux::x11 {
namespace {

using namespace std::chrono_literals;

struct Seen {
    std::string key;
    HotKeyState state;
};

// What the listener reported, waited for with a deadline.
class Journal {
public:
    void add(const HotKey& key, HotKeyState state) {
        std::lock_guard lock(mutex_);
        seen_.push_back({render_hot_key(key), state});
        changed_.notify_all();
    }
    std::vector<Seen> wait_for(std::size_t count, std::chrono::milliseconds limit = 3s) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [&] { return seen_.size() >= count; });
        return seen_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
};

// Another client of the display: it types through XTest and can hold grabs of its own.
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
    void tap(KeySym sym) {
        key(sym, true);
        key(sym, false);
    }
    // True when the server granted the grab (no BadAccess). The error is caught for this
    // connection on this thread only: the listener's own errors on its thread stay its own.
    bool grab(KeySym sym, unsigned mods) {
        ErrorTrap trap(d_);
        XGrabKey(d_, XKeysymToKeycode(d_, sym), mods, DefaultRootWindow(d_), False, GrabModeAsync, GrabModeAsync);
        return trap.sync() == Success;
    }
    void ungrab(KeySym sym, unsigned mods) {
        XUngrabKey(d_, XKeysymToKeycode(d_, sym), mods, DefaultRootWindow(d_));
        XSync(d_, False);
    }

private:
    ::Display* d_;
};

class X11HotKeysTest : public test::X11Suite<> {
protected:
    void SetUp() override {
        auto started = hotkeys_->start([this](const HotKey& key, HotKeyState state) { journal_.add(key, state); });
        ASSERT_TRUE(started) << started.error();
    }
    static HotKey key(const char* text) { return parse_hot_key(text).value(); }

    Journal journal_;
    Client client_;
    std::unique_ptr<HotKeys> hotkeys_ = create_x11_hotkeys();
};

// A combination arrives as one press and one release, whichever lock is on, and the release
// belongs to it even when its modifier was let go first.
TEST_F(X11HotKeysTest, AGrabbedCombinationFiresUnderEveryLockState) {
    ASSERT_TRUE(hotkeys_->register_hot_key(key("Ctrl+Shift+K")));
    const struct {
        const char* name;
        KeySym lock;
    } locks[] = {{"no lock", 0}, {"Caps Lock", XK_Caps_Lock}, {"Num Lock", XK_Num_Lock}};
    for (const auto& l : locks) {
        SCOPED_TRACE(l.name);
        journal_.clear();
        if (l.lock) client_.tap(l.lock);
        client_.key(XK_Control_L, true);
        client_.key(XK_Shift_L, true);
        client_.key(XK_k, true);
        client_.key(XK_Shift_L, false);
        client_.key(XK_Control_L, false);
        client_.key(XK_k, false);
        if (l.lock) client_.tap(l.lock);
        auto seen = journal_.wait_for(2);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].key, "shift+control+KeyK");
        EXPECT_EQ(seen[0].state, HotKeyState::Pressed);
        EXPECT_EQ(seen[1].key, "shift+control+KeyK");
        EXPECT_EQ(seen[1].state, HotKeyState::Released);
    }
}

TEST_F(X11HotKeysTest, AKeyHeldPastTheAutoRepeatDelayIsPressedOnce) {
    ASSERT_TRUE(hotkeys_->register_hot_key(key("F9")));
    client_.key(XK_F9, true);
    ASSERT_EQ(journal_.wait_for(1).size(), 1u);
    // Longer than the server's repeat delay (660 ms by default), so repeats would have come.
    std::this_thread::sleep_for(900ms);
    client_.key(XK_F9, false);
    auto seen = journal_.wait_for(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].state, HotKeyState::Pressed);
    EXPECT_EQ(seen[1].state, HotKeyState::Released);
}

TEST_F(X11HotKeysTest, ACombinationAnotherClientHoldsIsRefusedAndLeavesNothingGrabbed) {
    ASSERT_TRUE(client_.grab(XK_j, ControlMask | LockMask));
    auto refused = hotkeys_->register_hot_key(key("Ctrl+J"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "control+KeyJ is already taken by another program");
    client_.ungrab(XK_j, ControlMask | LockMask);
    // The variants that had been granted were let go again.
    EXPECT_TRUE(client_.grab(XK_j, ControlMask));
    client_.ungrab(XK_j, ControlMask);
}

TEST_F(X11HotKeysTest, UnregisteringLetsTheCombinationGo) {
    ASSERT_TRUE(hotkeys_->register_hot_key(key("Alt+F3")));
    ASSERT_TRUE(hotkeys_->register_hot_key(key("Alt+F3")));  // held already: no error
    ASSERT_TRUE(hotkeys_->register_hot_key(key("Alt+F4")));
    EXPECT_FALSE(client_.grab(XK_F3, Mod1Mask));
    ASSERT_TRUE(hotkeys_->unregister_hot_key(key("Alt+F3")));
    EXPECT_TRUE(client_.grab(XK_F3, Mod1Mask));
    client_.ungrab(XK_F3, Mod1Mask);
    EXPECT_FALSE(client_.grab(XK_F4, Mod1Mask));
    ASSERT_TRUE(hotkeys_->unregister_all());
    EXPECT_TRUE(client_.grab(XK_F4, Mod1Mask));
    client_.ungrab(XK_F4, Mod1Mask);
    EXPECT_TRUE(hotkeys_->unregister_hot_key(key("Alt+F5")));  // never held: no error
}

TEST_F(X11HotKeysTest, HeldKeysAreReadFromTheKeyboardNow) {
    const KeySym control[] = {XK_Control_L, XK_Control_R};
    const KeySym letter[] = {XK_q};
    EXPECT_FALSE(hotkeys_->any_held(control));
    client_.key(XK_Control_R, true);
    EXPECT_TRUE(hotkeys_->any_held(control));
    EXPECT_FALSE(hotkeys_->any_held(letter));
    client_.key(XK_Control_R, false);
    EXPECT_FALSE(hotkeys_->any_held(control));
    const KeySym unmapped[] = {XK_EuroSign};
    EXPECT_FALSE(hotkeys_->any_held(unmapped));
}

// A run holds a modifier through its own keyboard (Shift or Super, say, for a "down" key)
// while the user presses the run's stop key: the key fires as if the run's modifier were
// not held, unless the combination with it is registered too, which then wins.
TEST_F(X11HotKeysTest, AHotKeyFiresWhileARunHoldsAModifier) {
    auto ledger = std::make_shared<InputLedger>();
    auto keyboard = account_keyboard(create_xtest_keyboard(), ledger);
    follow_held_modifiers(*ledger, *hotkeys_);
    const struct {
        const char* name;
        KeySym held;
        unsigned held_mask;
        std::vector<const char*> registered;
        const char* fires;
    } cases[] = {
        {"Shift held", XK_Shift_L, ShiftMask, {"Ctrl+Alt+K"}, "control+alt+KeyK"},
        {"Super held", XK_Super_L, Mod4Mask, {"Ctrl+Alt+K"}, "control+alt+KeyK"},
        {"Shift held, Shift combination registered",
         XK_Shift_L,
         ShiftMask,
         {"Ctrl+Alt+K", "Shift+Ctrl+Alt+K"},
         "shift+control+alt+KeyK"},
    };
    const unsigned combination = ControlMask | Mod1Mask;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* text : c.registered) ASSERT_TRUE(hotkeys_->register_hot_key(key(text)));
        journal_.clear();
        InputHolderScope run;  // the run's presses
        ASSERT_TRUE(keyboard->press(c.held));
        // A call made after the press is answered once the listener has taken the held
        // modifier in: from then on the combination with it is ours, not another client's.
        ASSERT_TRUE(hotkeys_->register_hot_key(key(c.registered.front())));
        const bool taken = client_.grab(XK_k, combination | c.held_mask);
        if (taken) client_.ungrab(XK_k, combination | c.held_mask);
        EXPECT_FALSE(taken);
        client_.key(XK_Control_L, true);
        client_.key(XK_Alt_L, true);
        client_.tap(XK_k);
        client_.key(XK_Alt_L, false);
        client_.key(XK_Control_L, false);
        auto seen = journal_.wait_for(2);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].key, c.fires);
        EXPECT_EQ(seen[0].state, HotKeyState::Pressed);
        EXPECT_EQ(seen[1].state, HotKeyState::Released);
        ASSERT_TRUE(keyboard->release(c.held));
        ASSERT_TRUE(hotkeys_->unregister_all());
    }
    // Nothing held and nothing registered: the combinations are free again.
    EXPECT_TRUE(client_.grab(XK_k, combination | ShiftMask));
    client_.ungrab(XK_k, combination | ShiftMask);
    EXPECT_TRUE(client_.grab(XK_k, combination));
    client_.ungrab(XK_k, combination);
}

TEST(X11HotKeysWithoutDisplayTest, NothingRegistersWhenTheListenerCannotStart) {
    auto hotkeys = create_x11_hotkeys(":987654");
    auto started = hotkeys->start([](const HotKey&, HotKeyState) {});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "cannot open the X display \":987654\"");
    auto registered = hotkeys->register_hot_key(parse_hot_key("F9").value());
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error(), "the hot-key listener is not running: cannot open the X display \":987654\"");
}

}  // namespace
}  // namespace velto::platform::linux::x11
