/*
 * Sends single keys to a fake keyboard and checks the events, waits, responses and errors that
 * result. The keyboard and the timing are built on one journal, so steps() lists key events and
 * waits in one sequence. The table of phases clears the journal and uses its own timing for each
 * row; the other tests use the fixture's and let its record grow until the test ends.
 */
#include <gtest/gtest.h>

#include "input/keyboard/key_press.hpp"
#include "platform/fake/fake_input.hpp"
#include "recording_timing.hpp"

namespace velto::input::keyboard {
namespace {

using Steps = std::vector<std::string>;

class KeyPressTest : public ::testing::Test {
protected:
    // Comes first because keyboard_ and timing_ are built from it, and members are initialised in
    // declaration order.
    std::shared_ptr<platform::fake::InputJournal> journal_ = std::make_shared<platform::fake::InputJournal>();
    platform::fake::FakeKeyboard keyboard_{journal_};
    test::RecordingTiming timing_{journal_};

    // The defaults match no named press or delay type, so a key built with them is pressed and
    // released without a hold.
    static KeyboardKeyParameters params(std::string key, std::string press = "complete", std::string delay = "none") {
        KeyboardKeyParameters p;
        p.key = std::move(key);
        p.press_type = std::move(press);
        p.delay_type = std::move(delay);
        return p;
    }
};

TEST_F(KeyPressTest, EachPhaseSendsItsEvents) {
    struct Case {
        KeyboardKeyParameters p;
        Steps steps;
        // What must still be down after the action; only a lone "down" leaves a key here.
        std::set<platform::KeySym> held;
    };
    auto fixed = params("Enter", "complete", "fixed");
    fixed.fixed_delay = 50;
    // This one and random_without_max select a hold but lack a value it needs, so key_hold gives
    // none and no wait appears.
    auto fixed_unset = params("Enter", "complete", "fixed");
    auto random_without_max = params("Enter", "complete", "random");
    random_without_max.min_delay = 5;
    // Unknown words such as "sideways" and "slow" act as a complete press without a hold, not as
    // an error.
    const Case cases[] = {
        {params("Enter"), {"key down 0xff0d", "key up 0xff0d"}, {}},
        {params("key:Enter", "sideways", "slow"), {"key down 0xff0d", "key up 0xff0d"}, {}},
        {params("key:a", "down"), {"key down 0x61"}, {0x61}},
        {params("Shift", "up"), {"key up 0xffe1"}, {}},
        {fixed, {"key down 0xff0d", "wait 50", "key up 0xff0d"}, {}},
        {fixed_unset, {"key down 0xff0d", "key up 0xff0d"}, {}},
        {random_without_max, {"key down 0xff0d", "key up 0xff0d"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p.key + " " + c.p.press_type + " " + c.p.delay_type);
        journal_->clear();
        test::RecordingTiming timing(journal_);
        auto r = execute_key_press(c.p, &keyboard_, timing);
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(timing.steps(), c.steps);
        EXPECT_EQ(journal_->keys_down(), c.held);
        // The "down" row leaves 0x61 held; letting go here keeps it out of the next row's held
        // keys.
        keyboard_.release_held();
    }
}

TEST_F(KeyPressTest, ARandomHoldIsDrawnBetweenTheBoundsInEitherOrder) {
    auto p = params("Tab", "complete", "random");
    // The bounds are reversed and must be drawn as 300, 100, unsorted; the wait of 100 is what the
    // recording timing answers for that pair.
    p.min_delay = 300;
    p.max_delay = 100;
    ASSERT_TRUE(execute_key_press(p, &keyboard_, timing_));
    // Stops the test here if there was no draw, since the next line reads the first one.
    ASSERT_EQ(timing_.draws().size(), 1u);
    EXPECT_EQ(timing_.draws()[0], (std::pair<std::uint32_t, std::uint32_t>{300, 100}));
    EXPECT_EQ(timing_.steps(), (Steps{"key down 0xff09", "wait 100", "key up 0xff09"}));
}

TEST_F(KeyPressTest, TheResponseNamesTheIdentifierAndTheCountButPressesOnce) {
    auto p = params("Enter");
    p.repeat_count = 5;
    auto r = execute_key_press(p, &keyboard_, timing_);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, "Linux key press 'Enter' (x5) successful");
    EXPECT_EQ(r->action, core::ActionType::KeyboardKey);
    EXPECT_EQ(r->metadata, core::ActionMetadata(core::action_metadata::Keyboard{{"Enter"}, "key"}));
    // The count of 5 reaches only the message: there is one press and one release, not ten events.
    EXPECT_EQ(journal_->entries().size(), 2u);
}

TEST_F(KeyPressTest, AnUnsupportedIdentifierFailsBeforeAnyKeyEvent) {
    // "enter" fails by its case, "key:é" by being two bytes long, "a::" by its second colon, ":"
    // by the empty name after the colon, and the empty text matches no name.
    for (const char* id : {"enter", "key:é", "a::", ":", ""}) {
        auto r = execute_key_press(params(id), &keyboard_, timing_);
        ASSERT_FALSE(r) << id;
        EXPECT_EQ(
            r.error().to_json(),
            (core::AppError(core::InputError{core::input_error::Keyboard{id, "Unsupported key identifier"}})).to_json());
    }
    // Nothing clears the journal in the loop, so this one check covers all five identifiers.
    EXPECT_TRUE(journal_->entries().empty());
}

TEST_F(KeyPressTest, AFailingEventIsTheKeyboardsErrorAndLeavesNothingDown) {
    // 0 fails the press, so no key went down; 1 fails the release, and the second release in
    // execute_key_press lets the key go.
    for (std::size_t failing : {0u, 1u}) {
        SCOPED_TRACE(failing);
        journal_->fail_call(failing, "the X display \":5\" went away");
        auto r = execute_key_press(params("Escape"), &keyboard_, timing_);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_json(),
                  (core::AppError(core::InputError{core::input_error::Keyboard{"Escape", "the X display \":5\" went away"}}))
                      .to_json());
        EXPECT_TRUE(journal_->keys_down().empty());
    }
}

TEST_F(KeyPressTest, WithoutAKeyboardTheInputLibraryIsNotThere) {
    // The identifier is a supported one, so the error can come only from the missing keyboard.
    auto r = execute_key_press(params("Enter"), nullptr, timing_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_json(), (no_keyboard_error()).to_json());
    // Comparing with no_keyboard_error() would pass whatever its text says, so the platform name
    // is looked for separately.
    EXPECT_NE(r.error().to_string().find("for Linux"), std::string::npos) << r.error().to_string();
}

}  // namespace
}  // namespace velto::input::keyboard
