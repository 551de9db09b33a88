/*
 * Runs key combinations on a fake keyboard and checks the exact order of key events and waits. The
 * keyboard and the timing are built on one journal, so timing.steps() shows both kinds in a single
 * sequence, keys_down() tells what is still held, and fail_call() makes a chosen event fail. The
 * loops clear the journal and make a new timing for each pass, so that the steps of one pass do
 * not show in the next.
 */
#include <gtest/gtest.h>

#include "input/keyboard/combination.hpp"
#include "platform/fake/fake_input.hpp"
#include "recording_timing.hpp"

namespace velto::input::keyboard {
namespace {

using Steps = std::vector<std::string>;

// The defaults "complete" and "none" are not among the named press and delay types, so such a
// combination is pressed, tapped and released with the default modifier hold of 10 ms.
KeyboardCombinationParameters combo(std::vector<std::string> keys, std::string press = "complete",
                                    std::string delay = "none") {
    KeyboardCombinationParameters p;
    p.keys = std::move(keys);
    p.press_type = std::move(press);
    p.delay_type = std::move(delay);
    return p;
}

class CombinationTest : public ::testing::Test {
protected:
    // Stands before keyboard_ because members are initialised in declaration order and the
    // keyboard is built from it.
    std::shared_ptr<platform::fake::InputJournal> journal_ = std::make_shared<platform::fake::InputJournal>();
    platform::fake::FakeKeyboard keyboard_{journal_};
};

TEST_F(CombinationTest, ModifiersAreHeldAroundTheTappedMainKeys) {
    struct Case {
        KeyboardCombinationParameters p;
        Steps steps;
    };
    // A configured hold of 0 differs from an unset one: 0 drops the wait after the modifiers,
    // while unset falls back to 10 ms. The 20 ms of the tap stay in both.
    auto fixed0 = combo({"Control", "key:v"}, "complete", "fixed");
    fixed0.fixed_delay = 0;
    auto fixed_unset = combo({"Control", "key:v"}, "complete", "fixed");
    // Two repetitions have one gap of 100 ms between them and none after the last; Alt is let go
    // before the gap and pressed again after it.
    auto twice = combo({"Alt", "Tab"});
    twice.repeat_count = 2;
    // Modifiers go down in list order and come up in reverse. An "up" goes through the main keys
    // backwards first, then the modifiers backwards: b, a, Shift, Control.
    const Case cases[] = {
        {combo({"Control", "key:c"}),
         {"key down 0xffe3", "wait 10", "key down 0x63", "wait 20", "key up 0x63", "key up 0xffe3"}},
        {combo({"Control", "Shift", "key:s"}),
         {"key down 0xffe3", "key down 0xffe1", "wait 10", "key down 0x73", "wait 20", "key up 0x73", "key up 0xffe1",
          "key up 0xffe3"}},
        // Main keys keep their order, modifiers theirs, wherever they stand in the list.
        {combo({"key:a", "Shift", "key:b"}),
         {"key down 0xffe1", "wait 10", "key down 0x61", "wait 20", "key up 0x61", "key down 0x62", "wait 20", "key up 0x62",
          "key up 0xffe1"}},
        {combo({"Control", "Alt"}), {"key down 0xffe3", "key down 0xffe9", "wait 10", "key up 0xffe9", "key up 0xffe3"}},
        {fixed0, {"key down 0xffe3", "key down 0x76", "wait 20", "key up 0x76", "key up 0xffe3"}},
        {fixed_unset, {"key down 0xffe3", "wait 10", "key down 0x76", "wait 20", "key up 0x76", "key up 0xffe3"}},
        // A prefixed modifier name is a main key: tapped, not held around the others.
        {combo({"Shift", "key:Control"}),
         {"key down 0xffe1", "wait 10", "key down 0xffe3", "wait 20", "key up 0xffe3", "key up 0xffe1"}},
        {combo({"Control", "Shift", "key:a", "key:b"}, "up"),
         {"key up 0x62", "key up 0x61", "key up 0xffe1", "key up 0xffe3"}},
        {twice,
         {"key down 0xffe9", "wait 10", "key down 0xff09", "wait 20", "key up 0xff09", "key up 0xffe9", "wait 100",
          "key down 0xffe9", "wait 10", "key down 0xff09", "wait 20", "key up 0xff09", "key up 0xffe9"}},
        {combo({}), {"wait 10"}},  // nothing pressed, the hold still waited
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.p.keys) + " " + c.p.press_type);
        journal_->clear();
        test::RecordingTiming timing(journal_);
        auto r = execute_key_combination_press(c.p, &keyboard_, timing);
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(timing.steps(), c.steps);
        // This must hold for the "up" case too, which releases keys that were not down.
        EXPECT_TRUE(journal_->keys_down().empty());
    }
}

TEST_F(CombinationTest, ADownHoldsTheCombinationUntilItsUp) {
    test::RecordingTiming timing(journal_);
    ASSERT_TRUE(execute_key_combination_press(combo({"Control", "key:c"}, "down"), &keyboard_, timing));
    // A down ends with the press of the main key: the modifier hold of 10 is waited, the 20 of a
    // tap is not.
    EXPECT_EQ(timing.steps(), (Steps{"key down 0xffe3", "wait 10", "key down 0x63"}));
    EXPECT_EQ(journal_->keys_down(), (std::set<platform::KeySym>{0xffe3, 0x63}));
    // A separate call with the same key list on the same journal must bring keys_down() from two
    // keys to none.
    ASSERT_TRUE(execute_key_combination_press(combo({"Control", "key:c"}, "up"), &keyboard_, timing));
    EXPECT_TRUE(journal_->keys_down().empty());
}

TEST_F(CombinationTest, ARandomHoldIsDrawnForEveryRepetition) {
    auto p = combo({"Shift", "key:x"}, "complete", "random");
    p.min_delay = 80;
    // The minimum is above the maximum; the pair must reach the timing unsorted, so each draw is
    // recorded as 80, 20.
    p.max_delay = 20;
    p.repeat_count = 3;
    test::RecordingTiming timing(journal_);
    auto r = execute_key_combination_press(p, &keyboard_, timing);
    ASSERT_TRUE(r);
    // Three repetitions need three draws; a hold drawn once and used again would give a list of
    // one.
    EXPECT_EQ(timing.draws(), (std::vector<std::pair<std::uint32_t, std::uint32_t>>(3, {80, 20})));
    EXPECT_EQ(r->message, "Linux key combination 'Shift + key:x' (x3) successful");
    EXPECT_EQ(r->action, core::ActionType::KeyboardCombination);
    // The metadata keeps the identifiers as given, so "key:x" still has its prefix.
    EXPECT_EQ(r->metadata, core::ActionMetadata(core::action_metadata::Keyboard{{"Shift", "key:x"}, "combination"}));
}

TEST_F(CombinationTest, AnUnsupportedIdentifierAnywhereFailsBeforeAnyKeyEvent) {
    test::RecordingTiming timing(journal_);
    // The unsupported identifier stands last: if keys were resolved only as they are pressed,
    // Control and c would already be in the journal.
    auto r = execute_key_combination_press(combo({"Control", "key:c", "Ctrl"}), &keyboard_, timing);
    ASSERT_FALSE(r);
    EXPECT_EQ(
        r.error().to_json(),
        (core::AppError(core::InputError{core::input_error::Keyboard{"Ctrl", "Unsupported key identifier"}})).to_json());
    EXPECT_TRUE(journal_->entries().empty());
}

// Control, Shift, C complete makes six calls: press Control, press Shift, press c,
// release c, release Shift, release Control. Whichever fails, nothing stays down and the
// error names the key whose event failed.
TEST_F(CombinationTest, AFailingKeyEventLetsGoOfWhatTheCombinationPressed) {
    // Indexed by the call that fails. These are keysym names, not the identifiers of the request:
    // call 4, the release of Shift, is reported as "Shift_L".
    const char* failing_key[] = {"Control_L", "Shift_L", "c", "c", "Shift_L", "Control_L"};
    for (std::size_t call = 0; call < 6; ++call) {
        SCOPED_TRACE(call);
        journal_->clear();
        journal_->fail_call(call, "the X server refused the key event");
        test::RecordingTiming timing(journal_);
        auto r = execute_key_combination_press(combo({"Control", "Shift", "key:c"}), &keyboard_, timing);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_json(), (core::AppError(core::InputError{core::input_error::Keyboard{
                                            failing_key[call], "the X server refused the key event"}}))
                                           .to_json());
        // For calls 3 to 5 it is a release that fails, and even that key must be up in the end.
        EXPECT_TRUE(journal_->keys_down().empty());
    }
    // Let go in the order pressed: a failing c press releases Control, then Shift.
    journal_->clear();
    // Call 2 is the press of c, so Control and Shift are down when it fails.
    journal_->fail_call(2, "gone");
    test::RecordingTiming timing(journal_);
    (void)execute_key_combination_press(combo({"Control", "Shift", "key:c"}), &keyboard_, timing);
    auto steps = timing.steps();
    ASSERT_GE(steps.size(), 2u);
    // Only the last two steps are compared; the size check above keeps end() - 2 inside the
    // vector.
    EXPECT_EQ((Steps{steps.end() - 2, steps.end()}), (Steps{"key up 0xffe3", "key up 0xffe1"}));
}

TEST_F(CombinationTest, AFailingUpStillReleasesTheOtherKeys) {
    test::RecordingTiming timing(journal_);
    ASSERT_TRUE(execute_key_combination_press(combo({"Control", "key:c"}, "down"), &keyboard_, timing));
    // Index 0 is the next keyboard call, not the first of the test, as the down has already made
    // two. An up starts with the main key, so the release of c fails.
    journal_->fail_call(0, "gone");
    auto r = execute_key_combination_press(combo({"Control", "key:c"}, "up"), &keyboard_, timing);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_json(), (core::AppError(core::InputError{core::input_error::Keyboard{"c", "gone"}})).to_json());
    EXPECT_TRUE(journal_->keys_down().empty());
    // The failed release of c does not end the up early: Control is still let go, and its release
    // is the last entry.
    EXPECT_EQ(journal_->entries().back(), "key up 0xffe3");
}

}  // namespace
}  // namespace velto::input::keyboard
