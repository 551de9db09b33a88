#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "key_recorder.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "x11_suite.hpp"

namespace velto::platform::linux::x11 {
namespace {

class XTestKeyboardTest : public test::X11Suite<> {
protected:
    test::KeyRecorder recorder_;
    std::unique_ptr<Keyboard> keyboard_ = create_xtest_keyboard();
};

// Keys of the layout and keysyms it has no key for ("é", "€", an emoji, a capital that
// needs Shift): each arrives as its own keysym, and comes back up.
TEST_F(XTestKeyboardTest, APressedKeyArrivesWithItsKeysymAndComesBackUp) {
    const KeySym keys[] = {XK_a, XK_Return, XK_Control_L, XK_F5, XK_eacute, XK_EuroSign, 0x1000000 + 0x1F600, XK_A};
    for (KeySym key : keys) {
        SCOPED_TRACE(testing::Message() << std::hex << key);
        recorder_.clear();
        ASSERT_TRUE(keyboard_->press(key));
        ASSERT_TRUE(keyboard_->release(key));
        const auto& events = recorder_.wait_for(2);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_TRUE(events[0].down);
        EXPECT_FALSE(events[1].down);
        EXPECT_EQ(events[0].keycode, events[1].keycode);
        EXPECT_EQ(recorder_.keysym_of(events[0].keycode), key);
        EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});
    }
}

TEST_F(XTestKeyboardTest, MoreUnmappedKeysymsThanSpareKeysStillEachArriveAsThemselves) {
    for (KeySym key = 0x1000000 + 0x3b1; key < 0x1000000 + 0x3b1 + 20; ++key) {  // α, β, γ, …
        recorder_.clear();
        ASSERT_TRUE(keyboard_->press(key));
        ASSERT_TRUE(keyboard_->release(key));
        const auto& events = recorder_.wait_for(2);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(recorder_.keysym_of(events[0].keycode), key);
    }
    EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});
}

TEST_F(XTestKeyboardTest, HeldKeysStayDownUntilReleasedTogether) {
    ASSERT_TRUE(keyboard_->press(XK_Shift_L));
    ASSERT_TRUE(keyboard_->press(XK_eacute));
    recorder_.wait_for(2);
    EXPECT_EQ(recorder_.keys_down().size(), 2u);
    keyboard_->release_held();
    const auto& events = recorder_.wait_for(4);
    ASSERT_EQ(events.size(), 4u);
    // Let go in the order pressed.
    EXPECT_EQ(events[2], (test::KeyEvent{false, events[0].keycode}));
    EXPECT_EQ(events[3], (test::KeyEvent{false, events[1].keycode}));
    EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});
}

TEST_F(XTestKeyboardTest, AKeyboardThatGoesReleasesWhatItHeldAndEmptiesItsSpareKeys) {
    ASSERT_TRUE(keyboard_->press(XK_Alt_L));
    ASSERT_TRUE(keyboard_->press(XK_EuroSign));
    const auto& events = recorder_.wait_for(2);
    ASSERT_EQ(events.size(), 2u);
    unsigned spare = events[1].keycode;
    keyboard_.reset();
    EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});
    EXPECT_EQ(recorder_.keysym_of(spare), 0u);  // NoSymbol again
}

TEST_F(XTestKeyboardTest, ABadKeysymOrDisplayIsAnErrorAndSendsNothing) {
    auto zero = keyboard_->press(0);
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error(), "0x0 is not a key symbol");
    auto missing = create_xtest_keyboard(":987");
    auto r = missing->press(XK_a);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "cannot open the X display \":987\"");
    missing->release_held();
    EXPECT_EQ(recorder_.events(), std::vector<test::KeyEvent>{});
}

TEST_F(XTestKeyboardTest, ReleasingAKeyNeverPressedIsHarmless) {
    EXPECT_TRUE(keyboard_->release(XK_b));
    EXPECT_TRUE(keyboard_->release(XK_EuroSign));  // no key gives it: nothing is sent
    EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});
}


// A server that goes away takes its keys with it; the keyboard answers each call with the
// loss instead of ending the process, and types again on a display that is there.
TEST_F(XTestKeyboardTest, ADisplayThatWentAwayIsAnErrorNotTheEndOfTheProcess) {
    const std::string ours = desktop_->display();
    auto other = std::make_unique<test::PrivateDesktop>();
    const std::string name = other->display();
    ::setenv("DISPLAY", ours.c_str(), 1);
    auto keyboard = create_xtest_keyboard(name);
    ASSERT_TRUE(keyboard->press(XK_Shift_L));
    other.reset();  // stops that Xvfb, the one this test started
    auto r = keyboard->press(XK_a);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the X display \"" + name + "\" went away");
    auto again = keyboard->release(XK_a);
    if (again) {
        // The freed display number was taken by another test's server in the meantime: the
        // keyboard then works on it, as on a display that came back.
        Display* there = XOpenDisplay(name.c_str());
        EXPECT_NE(there, nullptr) << "the keyboard answered with no server at " << name;
        if (there != nullptr) XCloseDisplay(there);
    } else {
        EXPECT_EQ(again.error(), "cannot open the X display \"" + name + "\"");
    }
    keyboard->release_held();
    keyboard.reset();
    EXPECT_EQ(recorder_.events(), std::vector<test::KeyEvent>{});
}

}  // namespace
}  // namespace velto::platform::linux::x11
