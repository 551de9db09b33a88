/*
 * Drives the XTest keyboard on a private X desktop and checks what arrives there as key events.
 * The suite shares one desktop, while each test gets its own recorder, keyboard and timing. A test
 * runs a key press or combination through the keyboard, waits until the recorder has seen the
 * expected number of events, then compares their keysyms and the keys still down.
 */
#include <gtest/gtest.h>

#include "input/keyboard/combination.hpp"
#include "input/keyboard/key_press.hpp"
// After the program's headers: Xlib's macros (KeyPress, None…) would clash with their names.
#include "key_recorder.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "private_desktop.hpp"

namespace velto::input::keyboard {
namespace {

// Waits are real here, and short.
class NoWaits final : public Timing {
public:
    void sleep_ms(std::uint32_t) override {}
    // The first bound is taken as it is, so a test gets the same value on each run.
    std::uint32_t uniform(std::uint32_t a, std::uint32_t) override { return a; }
};

class KeyboardOnDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        desktop_ = new velto::test::PrivateDesktop();
        platform::linux::x11::init_threads();
        platform::linux::x11::install_error_handler();
    }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }
    // Owned by the suite: created before its first test and deleted after its last, so the
    // recorder and keyboard of each test are built while it exists.
    static velto::test::PrivateDesktop* desktop_;

    velto::test::KeyRecorder recorder_;
    std::unique_ptr<platform::Keyboard> keyboard_ = platform::linux::x11::create_xtest_keyboard();
    NoWaits timing_;

    static KeyboardKeyParameters key(std::string id, std::string press = "complete") {
        KeyboardKeyParameters p;
        p.key = std::move(id);
        p.press_type = std::move(press);
        p.delay_type = "none";
        return p;
    }
    // Keycodes depend on the keyboard mapping, so events are compared as pairs of down flag and
    // keysym.
    std::vector<std::pair<bool, std::uint32_t>> arrived(std::size_t count) {
        std::vector<std::pair<bool, std::uint32_t>> out;
        for (const auto& e : recorder_.wait_for(count)) out.push_back({e.down, recorder_.keysym_of(e.keycode)});
        return out;
    }
};
velto::test::PrivateDesktop* KeyboardOnDisplayTest::desktop_ = nullptr;

TEST_F(KeyboardOnDisplayTest, KeyIdentifiersArriveAsTheirKeysyms) {
    // Printable ASCII keysyms equal the character code, so "key:a" is 0x61. "key:A" and "key:~"
    // must arrive with their own keysym and no Shift event first.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"Enter", 0xff0d},  {"key:Enter", 0xff0d}, {"key:a", 0x61},    {"key:A", 0x41},     {"key:7", 0x37},
        {"F1", 0xffbe},     {"F12", 0xffc9},       {"Meta", 0xffeb},   {"PageUp", 0xff55},  {"PageDown", 0xff56},
        {"Space", 0x20},    {"Backspace", 0xff08}, {"Delete", 0xffff}, {"ArrowUp", 0xff52}, {"Escape", 0xff1b},
        {"Insert", 0xff63}, {"Home", 0xff50},      {"End", 0xff57},    {"Tab", 0xff09},     {"key:~", 0x7e},
    };
    for (auto [id, sym] : cases) {
        SCOPED_TRACE(id);
        // Drops the previous case's events, so the count of 2 below covers just this key's down
        // and up.
        recorder_.clear();
        auto r = execute_key_press(key(id), keyboard_.get(), timing_);
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(arrived(2), (std::vector<std::pair<bool, std::uint32_t>>{{true, sym}, {false, sym}}));
        EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});
    }
}

TEST_F(KeyboardOnDisplayTest, ControlCArrivesInItsOrder) {
    KeyboardCombinationParameters p;
    p.keys = {"Control", "key:c"};
    p.press_type = "complete";
    p.delay_type = "none";
    ASSERT_TRUE(execute_key_combination_press(p, keyboard_.get(), system_timing()));
    // Keys go down in list order and come up in reverse, so c is pressed and released while
    // Control is held.
    EXPECT_EQ(arrived(4),
              (std::vector<std::pair<bool, std::uint32_t>>{{true, 0xffe3}, {true, 0x63}, {false, 0x63}, {false, 0xffe3}}));
    EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});
}

TEST_F(KeyboardOnDisplayTest, ADownStaysDownUntilItsUpOrTheEndOfTheRun) {
    ASSERT_TRUE(execute_key_press(key("Shift", "down"), keyboard_.get(), timing_));
    recorder_.wait_for(1);
    EXPECT_EQ(recorder_.keys_down().size(), 1u);
    ASSERT_TRUE(execute_key_press(key("Shift", "up"), keyboard_.get(), timing_));
    recorder_.wait_for(2);
    EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});

    KeyboardCombinationParameters p;
    p.keys = {"Control", "Alt", "key:x"};
    p.press_type = "down";
    ASSERT_TRUE(execute_key_combination_press(p, keyboard_.get(), timing_));
    // The count runs on from the start of the test: 2 Shift events plus 3 downs make 5, and the 3
    // releases below make 8.
    recorder_.wait_for(5);
    EXPECT_EQ(recorder_.keys_down().size(), 3u);
    keyboard_->release_held();  // what a run does as it ends
    recorder_.wait_for(8);
    EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});
}

TEST_F(KeyboardOnDisplayTest, AMalformedIdentifierSendsNothing) {
    auto r = execute_key_press(key("key::a"), keyboard_.get(), timing_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string().find("Unsupported key identifier") != std::string::npos, true) << r.error().to_string();
    EXPECT_EQ(recorder_.events(), std::vector<velto::test::KeyEvent>{});
}

}  // namespace
}  // namespace velto::input::keyboard
