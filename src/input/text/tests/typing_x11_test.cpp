// Typing into a real GTK entry on a private display, through the X clipboard and the XTest
// keyboard, read back from the entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "busy_cores.hpp"
#include "entry_helper.hpp"
#include "input/text/text_input.hpp"
#include "key_recorder.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/xtest_keyboard.hpp"
#include "private_desktop.hpp"

namespace velto::input::text {
namespace {

// The suite shares one private desktop, while the clipboard, keyboard and entry are new for each
// test. Suite setup runs before the first fixture object is built, so the desktop exists before
// recorder_ is constructed and before SetUp opens the clipboard.
class TypingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        desktop_ = new test::PrivateDesktop();
        platform::linux::x11::init_threads();
    }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }
    void SetUp() override {
        auto opened = platform::linux::x11::X11Clipboard::open();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null clipboard_. TearDown still runs, and resetting a null entry_ is harmless.
        ASSERT_TRUE(opened.has_value()) << opened.error();
        clipboard_ = std::move(*opened);
        keyboard_ = platform::linux::x11::create_xtest_keyboard();
        entry_ = std::make_unique<test::EntryHelper>(VELTO_ENTRY_HELPER);
    }
    void TearDown() override {
        entry_.reset();
        // The desktop outlives the test, so a key left down here would carry over into the next
        // one.
        EXPECT_EQ(recorder_.keys_down(), std::vector<unsigned>{});
    }

    // Sleep and random stay empty, so the real clock and the real generator are used.
    TextDevices devices() { return {keyboard_.get(), clipboard_.get(), {}, {}}; }

    static test::PrivateDesktop* desktop_;
    test::KeyRecorder recorder_;
    std::unique_ptr<platform::linux::x11::X11Clipboard> clipboard_;
    std::unique_ptr<platform::Keyboard> keyboard_;
    std::unique_ptr<test::EntryHelper> entry_;
};
test::PrivateDesktop* TypingTest::desktop_ = nullptr;

const std::string kText = "héllo €uro 😀 wörld";

TEST_F(TypingTest, EverySpeedTypesTheTextExactly) {
    // Each row fills just the delays its speed reads. They are non-zero, as a zero would turn
    // "linear" or "human" into a single paste.
    const struct {
        const char* speed;
        std::optional<std::uint32_t> custom, min, max;
    } speeds[] = {
        {"instant", {}, {}, {}},
        {"linear", 3, {}, {}},
        {"human", {}, 1, 6},
    };
    for (const auto& s : speeds) {
        SCOPED_TRACE(s.speed);
        entry_->set("");
        KeyboardTextParameters p;
        p.text = kText;
        p.speed_type = s.speed;
        p.custom_delay = s.custom;
        p.min_delay = s.min;
        p.max_delay = s.max;
        auto response = execute_text_input(p, devices());
        ASSERT_TRUE(response.has_value()) << response.error().to_string();
        EXPECT_EQ(entry_->wait_for(kText), kText);
    }
}

// 1,000 characters, ASCII, accented and emoji, one paste each, while every core is busy:
// each arrives, in order.
TEST_F(TypingTest, PerCharacterTypingLosesNothingWithEveryCoreBusy) {
    const std::string text = test::mixed_characters(1000);
    entry_->set("");
    // Lives until the end of the test, so the cores stay loaded while typing and while the entry
    // is read back.
    test::BusyCores busy;
    KeyboardTextParameters p;
    p.text = text;
    p.speed_type = "linear";
    // The smallest delay that still types per character. With the 5 ms before each paste, 1,000
    // characters take at least 6 seconds.
    p.custom_delay = 1;
    auto response = execute_text_input(p, devices());
    ASSERT_TRUE(response.has_value()) << response.error().to_string();
    EXPECT_EQ(entry_->wait_for(text, std::chrono::seconds(60)), text);
}

TEST_F(TypingTest, ClearBeforeReplacesWhatTheEntryHeldAndEnterActivatesIt) {
    entry_->set("old words");
    // Makes sure the old text has arrived, so that finding "néw" alone later proves it was
    // replaced.
    ASSERT_EQ(entry_->wait_for("old words"), "old words");
    KeyboardTextParameters p;
    p.text = "néw";
    p.clear_before = true;
    p.press_enter = true;
    ASSERT_TRUE(execute_text_input(p, devices()).has_value());
    EXPECT_EQ(entry_->wait_for("néw"), "néw");
    // Enter is sent after the paste, so the text can show before the activation does; the loop
    // polls for up to 5 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int activated = entry_->activated();
    while (activated == 0 && std::chrono::steady_clock::now() < deadline) activated = entry_->activated();
    EXPECT_EQ(activated, 1);
}

TEST_F(TypingTest, EmptyTextLeavesTheEntryAsItWas) {
    entry_->set("kept");
    KeyboardTextParameters p;
    ASSERT_TRUE(execute_text_input(p, devices()).has_value());
    // The empty paste has arrived once a later one has.
    KeyboardTextParameters then;
    then.text = "!";
    ASSERT_TRUE(execute_text_input(then, devices()).has_value());
    // set puts the cursor at the start.
    EXPECT_EQ(entry_->wait_for("!kept"), "!kept");
}

}  // namespace
}  // namespace velto::input::text
