/*
 * Exercises mouse clicks against a fake platform whose journal records the pointer and key calls
 * sent to it, so a test can compare the exact order of moves, presses and releases. A recording
 * timing object built on the same journal stands in for sleeping and random draws: its sequence
 * mixes the sleeps with the input calls, while the journal's own entries leave the sleeps out.
 * Most tests fill a parameter record, run it through a Hands value that points at both fakes, then
 * check the calls, the reply and what is still held down. The last test reads such records from
 * JSON.
 */
#include <gtest/gtest.h>

#include "input/mouse/click.hpp"
#include "platform/fake/fake_platform.hpp"
#include "recording_timing.hpp"

namespace velto::input::mouse {
namespace {

using Strings = std::vector<std::string>;

// Gives a valid baseline: one absolute left click at (10, 20) with a fixed hold of 100 ms, no
// modifiers and no offset. Each test then changes just the fields it is about, so the expected
// "move 10 20" and "sleep 100" below come from here.
MouseClickParameters click(std::string button = "left", std::string phase = "complete") {
    MouseClickParameters p;
    p.button = std::move(button);
    p.click_phase = std::move(phase);
    p.click_type = "simple";
    p.position_mode = "absolute";
    p.delay_type = "fixed";
    p.fixed_delay = 100;
    p.x = 10;
    p.y = 20;
    return p;
}

class ClickTest : public ::testing::Test {
protected:
    // The order of these three members matters, because members are initialised in declaration
    // order: timing takes the journal from fake, and hands takes the addresses of both.
    platform::fake::FakePlatform fake;
    test::RecordingTiming timing{fake.input};
    Hands hands = hands_of(&fake.platform, &timing);

    // Checks the held state rather than the journal, so it catches a button or key left pressed
    // whichever path the operation took to its end.
    void expect_nothing_down() {
        EXPECT_TRUE(fake.input->buttons_down().empty());
        EXPECT_TRUE(fake.input->keys_down().empty());
    }
};

// Three different waits are told apart here: 100 ms is the configured hold of each press, 80 ms
// separates the two clicks of one double click, and 75 ms separates repetitions. Two repetitions
// therefore give four presses, but a single move at the start and no pause after the last release.
TEST_F(ClickTest, ADoubleClickRepeatedTwiceHoldsAndPausesAsConfigured) {
    MouseClickParameters p = click();
    p.click_type = "double";
    p.repeat_count = 2;
    auto r = execute_mouse_click(p, hands);
    ASSERT_TRUE(r) << r.error().to_string();
    const Strings once = {"press left", "sleep 100", "release left", "sleep 80", "press left", "sleep 100", "release left"};
    Strings expected = {"move 10 20"};
    expected.insert(expected.end(), once.begin(), once.end());
    expected.push_back("sleep 75");
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(timing.sequence(), expected);
    EXPECT_EQ(r->message, "Linux left double click at (10, 20) successful");
    EXPECT_EQ(r->metadata, core::ActionMetadata(core::action_metadata::Mouse{10, 20, core::ButtonType::Left}));
    expect_nothing_down();
}

TEST_F(ClickTest, PhasesButtonsAndMessages) {
    // One row per combination of button, phase and click type. The message repeats the button text
    // as it was passed, while the reported type is the button that was really pressed, so
    // "previous" is reported as Back.
    struct Case {
        std::string button, phase, type;
        Strings sequence;
        std::string message;
        core::ButtonType reported;
    };
    // A "down" still waits out its hold after the press, whereas an "up" sends its release with no
    // wait at all.
    const std::vector<Case> cases = {
        {"right",
         "complete",
         "simple",
         {"move 10 20", "press right", "sleep 100", "release right"},
         "Linux right single click at (10, 20) successful",
         core::ButtonType::Right},
        {"middle",
         "down",
         "simple",
         {"move 10 20", "press middle", "sleep 100"},
         "Linux middle press at (10, 20) successful",
         core::ButtonType::Middle},
        {"middle",
         "up",
         "simple",
         {"move 10 20", "release middle"},
         "Linux middle release at (10, 20) successful",
         core::ButtonType::Middle},
        // An unknown phase is one immediate click, whatever the click type.
        {"left",
         "tap",
         "double",
         {"move 10 20", "press left", "release left"},
         "Linux left double click at (10, 20) successful",
         core::ButtonType::Left},
        // Back and forward click where the pointer is.
        {"previous",
         "complete",
         "simple",
         {"press back", "sleep 100", "release back"},
         "Linux previous single click at (10, 20) successful",
         core::ButtonType::Back},
        {"next",
         "complete",
         "simple",
         {"press forward", "sleep 100", "release forward"},
         "Linux next single click at (10, 20) successful",
         core::ButtonType::Forward},
        // Unknown button texts click the left button and are reported as passed.
        {"Left",
         "complete",
         "simple",
         {"move 10 20", "press left", "sleep 100", "release left"},
         "Linux Left single click at (10, 20) successful",
         core::ButtonType::Left},
    };
    for (const Case& c : cases) {
        // The journal is shared by all rows, so it is emptied first; otherwise the calls of the
        // previous row would still be in it.
        fake.input->clear();
        test::RecordingTiming t(fake.input);
        MouseClickParameters p = click(c.button, c.phase);
        p.click_type = c.type;
        auto r = execute_mouse_click(p, hands_of(&fake.platform, &t));
        ASSERT_TRUE(r) << c.button << " " << c.phase;
        EXPECT_EQ(t.sequence(), c.sequence) << c.button << " " << c.phase;
        EXPECT_EQ(r->message, c.message);
        // The metadata carries the requested target (10, 20) in every row, also for back and
        // forward, which send no move.
        EXPECT_EQ(r->metadata, core::ActionMetadata(core::action_metadata::Mouse{10, 20, c.reported}));
    }
}

// The two phases are separate operations that share nothing but the platform, so a successful
// "down" must not clean up its own press. The failure test further down expects the opposite when
// the operation fails.
TEST_F(ClickTest, ADownStaysPressedUntilALaterUp) {
    ASSERT_TRUE(execute_mouse_click(click("left", "down"), hands));
    EXPECT_EQ(fake.input->buttons_down(), std::set{platform::MouseButton::Left});
    ASSERT_TRUE(execute_mouse_click(click("left", "up"), hands));
    expect_nothing_down();
}

TEST_F(ClickTest, ModifiersAreHeldAroundTheClickAndUnknownOnesDropped) {
    MouseClickParameters p = click();
    // Modifier names match exactly, so "Ctrl" and "win" produce no key event and no error. The two
    // keys that remain go down in list order before the move and come up in reverse order after
    // the release.
    p.modifiers = {"ctrl", "Ctrl", "win", "alt"};
    p.delay_type = "none";
    ASSERT_TRUE(execute_mouse_click(p, hands));
    EXPECT_EQ(fake.input->entries(), (Strings{"key down 0xffe3", "key down 0xffe9", "move 10 20", "press left",
                                              "release left", "key up 0xffe9", "key up 0xffe3"}));
    expect_nothing_down();
}

// The count governs the clicking alone. With zero repetitions the modifier still goes down and up
// around the move, no button is touched, and the reply is the same success message a real click
// gives.
TEST_F(ClickTest, NoRepetitionStillPressesTheModifiersAndMoves) {
    MouseClickParameters p = click();
    p.modifiers = {"shift"};
    p.repeat_count = 0;
    auto r = execute_mouse_click(p, hands);
    ASSERT_TRUE(r);
    EXPECT_EQ(fake.input->entries(), (Strings{"key down 0xffe1", "move 10 20", "key up 0xffe1"}));
    EXPECT_EQ(r->message, "Linux left single click at (10, 20) successful");
}

TEST_F(ClickTest, RelativeTargetsAndRandomOffsets) {
    // Puts the pointer at a known start for the relative target, then clears the journal so that
    // this preparing move is not among the entries compared below.
    ASSERT_TRUE(fake.platform.pointer->move_to(100, 50));
    fake.input->clear();
    MouseClickParameters p = click("next");
    p.position_mode = "relative";
    p.enable_random_offset = true;
    p.random_offset_min_x = 10;  // bounds in either order
    p.random_offset_max_x = -10;
    p.random_offset_min_y = 5;
    p.random_offset_max_y = 5;
    // One scripted value is enough, since x is the only axis that draws. Its bounds, given as 10
    // and -10, are put in order first, which is why the recorded range is -10 to 10.
    timing.script({-7});
    auto r = execute_mouse_click(p, hands);
    ASSERT_TRUE(r);
    // x: 100 + 10 − 7, y: 50 + 20 + 5 (equal bounds draw nothing); the forward button does not move.
    EXPECT_EQ(r->metadata, core::ActionMetadata(core::action_metadata::Mouse{103, 75, core::ButtonType::Forward}));
    EXPECT_EQ(timing.ranges(), (std::vector<std::pair<int, int>>{{-10, 10}}));
    EXPECT_EQ(fake.input->entries(), (Strings{"press forward", "release forward"}));
}

TEST_F(ClickTest, TheHoldFollowsTheDelayType) {
    // An empty hold and a hold of 0 are different results: the first means that no duration
    // applies, the second is a duration of zero. The drawn column lists the ranges asked of the
    // random source.
    struct Case {
        std::string type;
        std::optional<std::uint32_t> fixed, min, max;
        std::optional<std::uint32_t> hold;
        std::vector<std::pair<int, int>> drawn;
    };
    // For the random row the bounds 200 and 50 are swapped into order and an offset is drawn from
    // 0 to 150. The unscripted draw yields its lower bound 0, so the hold is 50 + 0 = 50. If a
    // bound is missing there is no hold and no draw, and the type is compared with its case, so
    // "Fixed" gives none either.
    const std::vector<Case> cases = {
        {"fixed", 100, std::nullopt, std::nullopt, 100, {}},
        {"fixed", 0, std::nullopt, std::nullopt, 0, {}},
        {"fixed", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}},
        {"random", 100, 200, 50, 50, {{0, 150}}},
        {"random", 100, 200, std::nullopt, std::nullopt, {}},
        {"Fixed", 100, std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        test::RecordingTiming t(fake.input);
        MouseClickParameters p = click();
        p.delay_type = c.type;
        p.fixed_delay = c.fixed;
        p.min_delay = c.min;
        p.max_delay = c.max;
        EXPECT_EQ(get_delay_duration(p, t), c.hold) << c.type;
        EXPECT_EQ(t.ranges(), c.drawn) << c.type;
    }
}

// Every call of a click with a modifier failing in turn: the error names what failed and
// nothing the operation pressed is left down.
TEST_F(ClickTest, AFailureAnywhereLeavesNothingDown) {
    // The failing call is a zero-based index into the platform calls of one operation; sleeps do
    // not count. With one "complete" click, 0 is the key down, 1 the move, 2 the press, 3 the
    // release and 4 the key up.
    struct Case {
        std::size_t failing_call;
        std::string phase;
        std::uint32_t repeat;
        std::string error;
    };
    // A failed move, press or release is reported with the target point, while a failed modifier
    // key is reported as a system error without one.
    const std::string mouse = "Input Error: Mouse error at (10, 20): boom";
    // Calls: key down, move, press, release, (press, release,) key up.
    const std::vector<Case> cases = {
        {0, "complete", 1, "System Error: Failed to initialize input system: Failed to press modifier key: boom"},
        {1, "complete", 1, mouse},
        {2, "complete", 1, mouse},
        {3, "complete", 1, mouse},
        {4, "complete", 1, "System Error: Failed to initialize input system: Failed to release modifier key: boom"},
        // The second press of a repeated "down" fails: the first one is let go as well.
        {3, "down", 2, mouse},
        {4, "down", 2, "System Error: Failed to initialize input system: Failed to release modifier key: boom"},
    };
    for (const Case& c : cases) {
        // Each row gets its own platform, so neither the armed failure nor a held button or key
        // can carry over into the next row.
        platform::fake::FakePlatform f;
        test::RecordingTiming t(f.input);
        MouseClickParameters p = click("left", c.phase);
        p.modifiers = {"ctrl"};
        p.repeat_count = c.repeat;
        f.input->fail_call(c.failing_call, "boom");
        auto r = execute_mouse_click(p, hands_of(&f.platform, &t));
        ASSERT_FALSE(r) << c.failing_call << " " << c.phase;
        EXPECT_EQ(r.error().to_string(), c.error) << c.failing_call << " " << c.phase;
        // For the failed release and the failed key up this means more than stopping at the error:
        // the button or key must be up afterwards even though the first attempt to let it go was
        // refused. In the last row both presses succeeded, yet the button is released too, because
        // the operation as a whole failed.
        EXPECT_TRUE(f.input->buttons_down().empty()) << c.failing_call << " " << c.phase;
        EXPECT_TRUE(f.input->keys_down().empty()) << c.failing_call << " " << c.phase;
    }
}

// These shortcuts take just a point, and their message has no "single" in it, unlike that of the
// full click record.
TEST_F(ClickTest, ThePlainClicksMoveThenClickOnce) {
    auto r = right_click(5, 6, hands);
    ASSERT_TRUE(r);
    EXPECT_EQ(fake.input->entries(), (Strings{"move 5 6", "press right", "release right"}));
    EXPECT_EQ(r->message, "Linux right click at (5, 6) successful");
    // The index counts from this point on, not from the first click's calls, so 2 is the release
    // of the next click. The move and press succeed, the release fails, and the button still must
    // not stay down.
    fake.input->fail_call(2, "gone");
    auto failed = click_at_position(7, 8, hands);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "Input Error: Mouse error at (7, 8): gone");
    expect_nothing_down();
}

// A default Hands holds no pointer. Both the full click and a shortcut must return an error
// instead of using it, and the full click gives the shared "input unavailable" error.
TEST_F(ClickTest, WithoutAPointerNothingIsSent) {
    Hands none;
    auto r = execute_mouse_click(click(), none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), input_unavailable().to_string());
    EXPECT_FALSE(left_click(1, 2, none));
}

TEST(ClickRecordTest, ReadsTheObjectAndTheArrayFormAndNamesWhatIsWrong) {
    // Covers three tolerances of the object form: min_delay is null, max_delay is left out, and a
    // field the record does not know is present. The first two both read as no value, and the last
    // is ignored.
    const nlohmann::json object = {{"button", "left"},
                                   {"click_phase", "complete"},
                                   {"click_type", "double"},
                                   {"position_mode", "absolute"},
                                   {"delay_type", "fixed"},
                                   {"fixed_delay", 30},
                                   {"min_delay", nullptr},
                                   {"x", 3},
                                   {"y", -4},
                                   {"enable_random_offset", false},
                                   {"random_offset_min_x", 0},
                                   {"random_offset_max_x", 0},
                                   {"random_offset_min_y", 0},
                                   {"random_offset_max_y", 0},
                                   {"modifiers", {"ctrl"}},
                                   {"repeat_count", 2},
                                   {"unknown", true}};
    auto r = read_mouse_click_parameters(object);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->click_type, "double");
    EXPECT_EQ(r->fixed_delay, 30u);
    EXPECT_EQ(r->min_delay, std::nullopt);
    EXPECT_EQ(r->y, -4);
    EXPECT_EQ(r->modifiers, Strings{"ctrl"});
    EXPECT_EQ(r->repeat_count, 2u);

    // The array form is positional, so its 17 values follow the record's field order and absent
    // delays need an explicit null to hold their place. Comparing the whole record below would
    // expose two swapped fields of different value.
    const nlohmann::json array = {"left", "complete", "double", "absolute", "fixed", 30, nullptr,  nullptr, 3,
                                  -4,     false,      0,        0,          0,       0,  {"ctrl"}, 2};
    auto a = read_mouse_click_parameters(array);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(*a, *r);

    nlohmann::json missing = object;
    missing.erase("button");
    EXPECT_EQ(read_mouse_click_parameters(missing).error(), "missing field `button`");
    nlohmann::json wrong = object;
    // A fractional coordinate is rejected, not truncated to 1.
    wrong["x"] = 1.5;
    EXPECT_EQ(read_mouse_click_parameters(wrong).error(), "invalid type: floating point `1.5`, expected i32");
    EXPECT_FALSE(read_mouse_click_parameters(nlohmann::json::array({"left"})));
}

}  // namespace
}  // namespace velto::input::mouse
