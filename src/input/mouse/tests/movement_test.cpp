/*
 * Exercises pointer movement in its instant, smooth and human forms against a fake platform that
 * journals the moves. A recording timing object logs sleeps and the ranges of random draws and
 * replays scripted draws, so timed and randomised paths become exact lists of points. Tests build
 * a movement record, run it through Hands, and compare the points, the pauses and the reported
 * target. The remaining ones cover the position query, its fallback to the origin, and reading the
 * record from JSON.
 */
#include <gtest/gtest.h>

#include "input/mouse/position.hpp"
#include "platform/fake/fake_platform.hpp"
#include "recording_timing.hpp"

namespace velto::input::mouse {
namespace {

using Strings = std::vector<std::string>;

// Baseline record: an absolute movement, run once, without offset and with no duration set, so
// timed animations fall back to 100 ms.
MouseMovementParameters movement(std::string animation, std::int32_t x, std::int32_t y) {
    MouseMovementParameters p;
    p.movement_type = "absolute";
    p.animation = std::move(animation);
    p.x = x;
    p.y = y;
    return p;
}

class MovementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts each test at (0, 0) and then empties the journal, so that this move is not
        // counted among those under test.
        ASSERT_TRUE(fake.platform.pointer->move_to(0, 0));
        fake.input->clear();
    }
    platform::fake::FakePlatform fake;
    test::RecordingTiming timing{fake.input};
    Hands hands = hands_of(&fake.platform, &timing);
};

TEST_F(MovementTest, SmoothMovesInTimedStraightSteps) {
    // The first move goes to the starting point itself, so there is one more move than there are
    // sleeps.
    struct Case {
        std::optional<std::uint32_t> duration;
        std::size_t moves;
        std::vector<std::uint32_t> sleeps;
    };
    // The step count is the duration divided by 10, at least 1, and the duration is then divided
    // evenly among the steps. So 35 ms gives 3 steps of 35 / 3 = 11 ms with the rest dropped, and
    // 5 ms gives one step of 5 ms.
    const std::vector<Case> cases = {
        {std::nullopt, 11, std::vector<std::uint32_t>(10, 10)},
        {5, 2, {5}},
        {0, 2, {0}},
        {35, 4, {11, 11, 11}},
    };
    for (const Case& c : cases) {
        platform::fake::FakePlatform f;
        test::RecordingTiming t(f.input);
        MouseMovementParameters p = movement("smooth", 100, -50);
        p.duration = c.duration;
        auto r = execute_mouse_movement(p, hands_of(&f.platform, &t));
        ASSERT_TRUE(r);
        const Strings entries = f.input->entries();
        ASSERT_EQ(entries.size(), c.moves);
        EXPECT_EQ(entries.front(), "move 0 0");
        EXPECT_EQ(entries.back(), "move 100 -50");
        EXPECT_EQ(t.sleeps(), c.sleeps);
    }
    // The points in between lie on the line, truncated toward zero.
    platform::fake::FakePlatform f;
    test::RecordingTiming t(f.input);
    MouseMovementParameters p = movement("smooth", 7, -7);
    // Three steps of 7 / 3: 2.33 becomes 2, 4.67 becomes 4, and the last step lands exactly on 7.
    // For the negative axis -4.67 becomes -4, where rounding down would give -5.
    p.duration = 30;
    ASSERT_TRUE(execute_mouse_movement(p, hands_of(&f.platform, &t)));
    EXPECT_EQ(f.input->entries(), (Strings{"move 0 0", "move 2 -2", "move 4 -4", "move 7 -7"}));
}

TEST_F(MovementTest, HumanFollowsItsCurveToTheTargetAndPausesBySpeed) {
    struct Case {
        std::uint32_t duration;
        std::size_t moves;
    };
    // Steps last about 8 ms and there are at least 5 of them, plus the move to the start: 48 / 8 =
    // 6 steps make 7 moves, while 0 ms still makes 6.
    for (const Case& c : std::vector<Case>{{40, 6}, {48, 7}, {100, 13}, {0, 6}}) {
        platform::fake::FakePlatform f;
        test::RecordingTiming t(f.input);
        // Control point offsets, then no jitter and no extra pause.
        std::vector<int> draws = {50, -50, 30, -30};
        // Three zeros for each move cover the jitter on both axes and the extra pause, so the
        // curve ends exactly on the target.
        for (std::size_t k = 0; k < c.moves; ++k) draws.insert(draws.end(), {0, 0, 0});
        t.script(draws);
        MouseMovementParameters p = movement("human", 300, 200);
        p.duration = c.duration;
        auto r = execute_mouse_movement(p, hands_of(&f.platform, &t));
        ASSERT_TRUE(r);
        const Strings entries = f.input->entries();
        ASSERT_EQ(entries.size(), c.moves) << c.duration;
        EXPECT_EQ(entries.front(), "move 0 0");
        EXPECT_EQ(entries.back(), "move 300 200") << c.duration;
        // Draws come in a fixed order: two offsets within 50 for the first control point, two
        // within 30 for the second, then the jitter within 2. A change in that order would shift
        // the meaning of every scripted value.
        EXPECT_EQ(t.ranges()[0], (std::pair{-50, 50}));
        EXPECT_EQ(t.ranges()[2], (std::pair{-30, 30}));
        EXPECT_EQ(t.ranges()[4], (std::pair{-2, 2}));
    }
    // 100 ms: 12 steps of 8 ms scaled by speed: 4 ms at the start, 8 in the middle.
    platform::fake::FakePlatform f;
    test::RecordingTiming t(f.input);
    MouseMovementParameters p = movement("human", 300, 200);
    ASSERT_TRUE(execute_mouse_movement(p, hands_of(&f.platform, &t)));
    const auto sleeps = t.sleeps();
    ASSERT_EQ(sleeps.size(), 12u);
    EXPECT_EQ(sleeps.front(), 4u);
    EXPECT_EQ(sleeps[5], 8u);
}

TEST_F(MovementTest, TheJitteredEndIsNotTheReportedTarget) {
    // The four scripted zeros use up the control point draws, which leaves the jitter to the
    // default lower bound. The last move therefore lands on (298, 198), while message and metadata
    // keep the requested (300, 200).
    timing.script({0, 0, 0, 0});  // then every draw its lower bound: jitter −2, −2
    MouseMovementParameters p = movement("human", 300, 200);
    auto r = execute_mouse_movement(p, hands);
    ASSERT_TRUE(r);
    EXPECT_EQ(fake.input->entries().back(), "move 298 198");
    EXPECT_EQ(r->message, "Linux absolute human movement to (300, 200) successful");
    EXPECT_EQ(r->metadata, core::ActionMetadata(core::action_metadata::Mouse{300, 200, core::ButtonType::Left}));
}

TEST_F(MovementTest, RelativeRepetitionsAddUpAndAbsoluteOnesStay) {
    ASSERT_TRUE(fake.platform.pointer->move_to(40, 60));
    fake.input->clear();
    MouseMovementParameters p = movement("instant", 10, 0);
    p.movement_type = "relative";
    // Each repetition starts from the point the one before it reached, so x runs 50, 60, 70. The
    // 100 ms pause stands between repetitions and not after the last, and the message reports the
    // final point, not the offset.
    p.repeat_count = 3;
    auto r = execute_mouse_movement(p, hands);
    ASSERT_TRUE(r);
    EXPECT_EQ(timing.sequence(), (Strings{"move 50 60", "sleep 100", "move 60 60", "sleep 100", "move 70 60"}));
    EXPECT_EQ(r->message, "Linux relative instant movement to (70, 60) successful");

    fake.input->clear();
    // The type is compared with its case, so "Relative" is treated as absolute and the same point
    // is sent three times.
    p.movement_type = "Relative";
    EXPECT_TRUE(execute_mouse_movement(p, hands));
    EXPECT_EQ(fake.input->entries(), (Strings{"move 10 0", "move 10 0", "move 10 0"}));
}

TEST_F(MovementTest, EdgeCasesOfCountAnimationAndOffset) {
    MouseMovementParameters none = movement("smooth", 10, 10);
    // With no repetition nothing is sent, and the reply still succeeds but names (0, 0) instead of
    // the requested (10, 10).
    none.repeat_count = 0;
    auto r = execute_mouse_movement(none, hands);
    ASSERT_TRUE(r);
    EXPECT_TRUE(fake.input->entries().empty());
    EXPECT_EQ(r->message, "Linux absolute smooth movement to (0, 0) successful");

    // An animation name with a capital is not recognised, so the pointer jumps to the target in a
    // single move.
    MouseMovementParameters capital = movement("Smooth", 10, 10);
    ASSERT_TRUE(execute_mouse_movement(capital, hands));
    EXPECT_EQ(fake.input->entries(), Strings{"move 10 10"});

    fake.input->clear();
    MouseMovementParameters offset = movement("instant", 10, 10);
    offset.enable_random_offset = true;
    // The x bounds are given in reverse order and still work: the scripted -13 makes 10 - 13 = -3.
    // The equal y bounds add 7 without using up a scripted draw.
    offset.random_offset_min_x = 20;
    offset.random_offset_max_x = -20;
    offset.random_offset_min_y = 7;
    offset.random_offset_max_y = 7;
    timing.script({-13});
    auto moved = execute_mouse_movement(offset, hands);
    ASSERT_TRUE(moved);
    EXPECT_EQ(fake.input->entries(), Strings{"move -3 17"});
}

TEST_F(MovementTest, AFailingMoveEndsTheMovementAtThePointItWasGoingTo) {
    MouseMovementParameters p = movement("smooth", 100, 0);
    p.repeat_count = 2;
    // Calls count from zero, so the moves to x = 0, 10 and 20 succeed and the one to 30 fails. The
    // error names that intermediate point, not the target, and the second repetition never starts.
    fake.input->fail_call(3, "gone");
    auto r = execute_mouse_movement(p, hands);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), "Input Error: Mouse error at (30, 0): gone");
    EXPECT_EQ(fake.input->entries().size(), 3u);

    // The failure was armed for one call only, so the next movement goes through on the same
    // platform.
    auto to = move_mouse_to(-5, 9, hands);
    ASSERT_TRUE(to);
    EXPECT_EQ(to->message, "Linux mouse movement to (-5, 9) successful");
    EXPECT_EQ(to->action, core::ActionType::MouseMovement);
}

TEST_F(MovementTest, ThePositionReadsThePointerAndFallsBackToTheOrigin) {
    ASSERT_TRUE(fake.platform.pointer->move_to(12, 34));
    EXPECT_EQ(get_mouse_position(hands), (MousePosition{12, 34}));
    // A display that fails to answer is not an error to the caller: the result still holds a
    // value, the origin. Only a missing pointer, tested next, gives a system error.
    fake.input->fail_all("display gone");
    EXPECT_EQ(get_mouse_position(hands), (MousePosition{0, 0}));

    auto none = get_mouse_position(Hands{});
    ASSERT_FALSE(none);
    EXPECT_TRUE(std::holds_alternative<core::SystemError>(none.error().value()));
    EXPECT_FALSE(move_mouse_to(1, 1, Hands{}));
    EXPECT_EQ(nlohmann::ordered_json(MousePosition{3, -4}).dump(), R"({"x":3,"y":-4})");
}

TEST(MovementRecordTest, ReadsBothFormsAndRejectsWhatDoesNotFit) {
    const nlohmann::json object = {{"movement_type", "relative"},
                                   {"animation", "smooth"},
                                   {"duration", nullptr},
                                   {"x", 1},
                                   {"y", 2},
                                   {"enable_random_offset", true},
                                   {"random_offset_min_x", -1},
                                   {"random_offset_max_x", 1},
                                   {"random_offset_min_y", -2},
                                   {"random_offset_max_y", 2},
                                   {"repeat_count", 3}};
    auto r = read_mouse_movement_parameters(object);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->duration, std::nullopt);
    EXPECT_EQ(r->repeat_count, 3u);
    // The same record by position, with null keeping the place of the absent duration; both forms
    // must give equal records.
    auto a =
        read_mouse_movement_parameters(nlohmann::json::array({"relative", "smooth", nullptr, 1, 2, true, -1, 1, -2, 2, 3}));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(*a, *r);
    nlohmann::json negative = object;
    // The count is unsigned, so -1 is refused rather than wrapped into a huge number of
    // repetitions.
    negative["repeat_count"] = -1;
    EXPECT_EQ(read_mouse_movement_parameters(negative).error(), "invalid value: integer `-1`, expected u32");
    EXPECT_FALSE(read_mouse_movement_parameters(nlohmann::json::array({"relative", "smooth"})));
}

}  // namespace
}  // namespace velto::input::mouse
