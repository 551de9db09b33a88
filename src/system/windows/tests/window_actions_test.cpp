/*
 * Exercises the window actions directly, without the command layer, against a fake that records
 * each operation in a journal. The fixture puts the fake and two recording timing hooks into
 * `hands`, which is passed to the actions, so a test can check the answer, the resulting frame and
 * stacking, the pauses and the random draws. The cases cover handle parsing, offsets, the size,
 * layers and positioning groups, and the order in which checks and window operations happen. Many
 * tests clear the journal midway, so that its contents belong to the next call alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/fake/fake_windows.hpp"
#include "system/windows/window_actions.hpp"

namespace velto::system::windows {
namespace {

using platform::WindowRect;
using platform::fake::FakeWindows;
using Strings = std::vector<std::string>;

// Must stay the same id as the text in `request`, otherwise the actions would address another
// window than the one being checked.
constexpr platform::WindowId kWindow = 0x00400007;

// Fills in only what all actions need. Movement, anchor and coordinates stay unset and the random
// offset stays off, so a test adds exactly the fields its action reads.
SystemActionParameters request(std::string category, std::string type) {
    SystemActionParameters p;
    p.category = std::move(category);
    p.action_type = std::move(type);
    p.hwnd = "0x00400007";
    return p;
}

class WindowActionsTest : public ::testing::Test {
protected:
    WindowActionsTest() {
        windows.add(kWindow, {100, 100, 800, 600});
        windows.add(0x00500001, {0, 0, 50, 50});
        windows.clear_journal();
        hands.windows = &windows;
        hands.timing.pause = [this](std::uint32_t ms) { pauses.push_back(ms); };
        // Returns the upper bound, which makes results predictable, and logs the bounds as
        // received, which shows whether they were put in order before the draw.
        hands.timing.uniform = [this](int lo, int hi) {
            draws.push_back({lo, hi});
            return hi;
        };
    }
    FakeWindows windows;
    WindowHands hands;
    std::vector<std::uint32_t> pauses;
    std::vector<std::pair<int, int>> draws;
};

// The prefix may be in either case and one plus sign may follow it; the rest must be hex digits
// that fit in 64 bits. The limit is on the value, not the length: twenty digits with leading zeros
// pass, while a 1 followed by sixteen zeros is 2^64 and fails. A missing prefix has its own error
// text, apart from bad digits.
TEST(HwndFromStringTest, PrefixDigitsAndRange) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> id;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"0X1a2B", 0x1a2b, ""},
        {"0x+1a2b", 0x1a2b, ""},
        {"0x00000000000000001234", 0x1234, ""},  // twenty digits, leading zeros
        {"0xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFull, ""},
        {"1a2b", std::nullopt, "HWND must start with 0x"},
        {"", std::nullopt, "HWND must start with 0x"},
        {"0", std::nullopt, "HWND must start with 0x"},
        {"x12", std::nullopt, "HWND must start with 0x"},
        {"0x", std::nullopt, "Invalid HWND format"},
        {"0x+", std::nullopt, "Invalid HWND format"},
        {"0x-1", std::nullopt, "Invalid HWND format"},
        {"0x1g", std::nullopt, "Invalid HWND format"},
        {"0x 12", std::nullopt, "Invalid HWND format"},
        {"0x++1", std::nullopt, "Invalid HWND format"},
        {"0x0x12", std::nullopt, "Invalid HWND format"},
        {"0x10000000000000000", std::nullopt, "Invalid HWND format"},  // 65 bits
    };
    for (const Case& c : cases) {
        auto id = hwnd_from_string(c.text);
        // An entry with an id must parse to it; an entry without one must fail with the given
        // text.
        if (c.id) {
            ASSERT_TRUE(id) << c.text << ": " << id.error();
            EXPECT_EQ(*id, *c.id) << c.text;
        } else {
            ASSERT_FALSE(id) << c.text;
            EXPECT_EQ(id.error(), c.error) << c.text;
        }
    }
}

TEST_F(WindowActionsTest, RandomOffsetIsAddedOnlyWhenEnabledAndReversedBoundsAreTakenEitherWay) {
    SystemActionParameters p = request("positioning", "move");
    p.random_offset_min_x = 1;
    p.random_offset_max_x = 9;
    // With the flag off, the bounds 1 and 9 are ignored and the generator is not called.
    EXPECT_EQ(apply_random_offset(10, 20, p, hands.timing), std::make_pair(10, 20));
    EXPECT_TRUE(draws.empty());

    p.enable_random_offset = true;
    // Equal bounds leave nothing to choose, so the fixed amounts are added without a draw: 10 + 5
    // = 15 and 20 - 3 = 17.
    p.random_offset_min_x = p.random_offset_max_x = 5;
    p.random_offset_min_y = p.random_offset_max_y = -3;
    EXPECT_EQ(apply_random_offset(10, 20, p, hands.timing), std::make_pair(15, 17));
    EXPECT_TRUE(draws.empty());

    p.random_offset_min_x = 8;
    p.random_offset_max_x = 2;
    p.random_offset_min_y = -1;
    p.random_offset_max_y = -7;
    EXPECT_EQ(apply_random_offset(0, 0, p, hands.timing), std::make_pair(8, -1));
    // The bounds arrive sorted, x before y: 8 and 2 become {2, 8}, -1 and -7 become {-7, -1}. The
    // stub's upper bounds give the (8, -1) above.
    EXPECT_EQ(draws, (std::vector<std::pair<int, int>>{{2, 8}, {-7, -1}}));

    // With the real generator, reversed bounds draw inside them and never abort.
    Timing real;
    // The values are random, so only the range can be checked; repeating the call gives an
    // out-of-range value more chances to show.
    for (int i = 0; i < 200; ++i) {
        auto [x, y] = apply_random_offset(0, 0, p, real);
        EXPECT_GE(x, 2);
        EXPECT_LE(x, 8);
        EXPECT_GE(y, -7);
        EXPECT_LE(y, -1);
    }
}

TEST_F(WindowActionsTest, EveryOperationNeedsAHandleItCanRead) {
    // The action name is invalid on purpose. Getting the handle's error instead of an
    // unknown-action error proves that all three operations read the handle first.
    for (auto* op : {&execute_size_action, &execute_layers_action, &execute_positioning_action}) {
        SystemActionParameters p = request("size", "no such action");
        p.hwnd.reset();
        auto missing = (*op)(p, hands);
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error(), "HWND is required");
        p.hwnd = "400007";
        EXPECT_EQ((*op)(p, hands).error(), "HWND must start with 0x");
        p.hwnd = "0x40000g";
        EXPECT_EQ((*op)(p, hands).error(), "Invalid HWND format");
    }
    EXPECT_TRUE(windows.journal().empty());
}

// The names are matched exactly, case included, so "Maximize" and "bringtofront" are unknown. The
// handle is valid here, and the empty journal shows that the name is settled before any window
// operation.
TEST_F(WindowActionsTest, UnknownActionsFailWithTheirOperationsTextAndTouchNothing) {
    EXPECT_EQ(execute_size_action(request("size", "Maximize"), hands).error(), "Unknown size action");
    EXPECT_EQ(execute_layers_action(request("layers", "bringtofront"), hands).error(), "Unknown layers action");
    EXPECT_EQ(execute_positioning_action(request("positioning", "center"), hands).error(), "Unknown positioning action");
    EXPECT_EQ(run_system_action(request("Size", "maximize"), hands).error(), "Unknown action category");
    EXPECT_TRUE(windows.journal().empty());
    EXPECT_EQ(windows.window(kWindow)->frame, (WindowRect{100, 100, 800, 600}));
}

TEST_F(WindowActionsTest, SizeActionsAnswerTheirMessages) {
    struct Case {
        std::string type;
        std::string message, label;
        Strings journal;
    };
    // The figures for "minimize" are 60 percent of a 1920 by 1080 screen, centred: 1152 by 648, at
    // (1920 - 1152) / 2 = 384 and (1080 - 648) / 2 = 216. It restores before it resizes, whereas
    // "reduce" iconifies.
    const std::vector<Case> cases = {
        {"restore", "Window restored successfully", "Restored window", {"restore 0x00400007"}},
        {"maximize", "Window maximized successfully", "Maximized window", {"maximize 0x00400007"}},
        {"reduce", "Window reduced to taskbar successfully", "Reduced window", {"iconify 0x00400007"}},
        {"minimize",
         "Window resized to 1152x648 at (384, 216)",
         "Minimized window (resized)",
         {"restore 0x00400007", "resize 0x00400007 384 216 1152 648"}},
    };
    for (const Case& c : cases) {
        windows.clear_journal();
        auto r = execute_size_action(request("size", c.type), hands);
        ASSERT_TRUE(r) << c.type << ": " << r.error();
        EXPECT_EQ(*r, (SystemActionResult{true, c.message, c.label})) << c.type;
        EXPECT_EQ(windows.journal(), c.journal) << c.type;
    }
    // The pauses are not cleared between cases, so this one entry is the total for all four
    // actions.
    EXPECT_EQ(pauses, std::vector<std::uint32_t>{50});
}

TEST_F(WindowActionsTest, MinimizeTruncatesOddScreensAndFallsBackToIconifying) {
    windows.set_screen({1366, 767});
    auto odd = execute_size_action(request("size", "minimize"), hands);
    ASSERT_TRUE(odd);
    // 1366 × 0.6 = 819.6 and 767 × 0.6 = 460.2, truncated; (1366 − 819) / 2 = 273.
    EXPECT_EQ(odd->message, "Window resized to 819x460 at (273, 153)");

    // A refused resize does not fail the action: it iconifies the window instead and still answers
    // success, with a message and label that name the fallback.
    windows.fail("resize", "refused");
    windows.clear_journal();
    auto fallback = execute_size_action(request("size", "minimize"), hands);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(*fallback,
              (SystemActionResult{true, "Window minimized to taskbar (fallback)", "Minimized window (fallback)"}));
    EXPECT_EQ(windows.journal().back(), "iconify 0x00400007");
}

TEST_F(WindowActionsTest, AHandleThatNamesNoWindowFailsOrSucceedsAsEachActionSays) {
    struct Case {
        std::string category, type;
        std::optional<std::string> movement, anchor;
        std::string outcome;  // the failure text, or "ok: message"
    };
    // Not every action reports a missing window. "minimize" ends in its fallback, and "reduce" and
    // "bringToFront" answer success although there is nothing to act on. A relative move and an
    // anchor fail earlier than an absolute move, because they need the current frame before they
    // can work out a place.
    const std::vector<Case> cases = {
        {"size", "restore", {}, {}, "Failed to restore window"},
        {"size", "maximize", {}, {}, "Failed to maximize window"},
        {"size", "minimize", {}, {}, "ok: Window minimized to taskbar (fallback)"},
        {"size", "reduce", {}, {}, "ok: Window reduced to taskbar successfully"},
        {"layers", "bringToFront", {}, {}, "ok: Window brought to front successfully"},
        {"layers", "sendToBack", {}, {}, "Failed to sent to back window"},
        {"positioning", "move", "absolute", {}, "Failed to move window"},
        {"positioning", "move", "relative", {}, "Failed to get current window position"},
        {"positioning", "anchor", {}, "top", "Failed to get window dimensions"},
    };
    for (const Case& c : cases) {
        SystemActionParameters p = request(c.category, c.type);
        // Well formed, so it passes the parser, but it matches neither window of the fixture.
        p.hwnd = "0x0DEAD";
        p.movement_type = c.movement;
        p.anchor_position = c.anchor;
        // Set so that the move cases get past their field checks and reach the window lookup.
        p.x = 1;
        p.y = 2;
        auto r = run_system_action(p, hands);
        // Folds both outcomes into one string, so that a single table column can expect either a
        // success or a failure.
        EXPECT_EQ(r ? "ok: " + r->message : r.error(), c.outcome) << c.type;
    }
    EXPECT_EQ(windows.window(kWindow)->frame, (WindowRect{100, 100, 800, 600}));
}

TEST_F(WindowActionsTest, MoveChecksItsFieldsFirstThenPlacesTheFrame) {
    // The fields are asked for one at a time, in the order movement type, x, y. Each step below
    // supplies the one just reported and expects the next complaint, with no window operation so
    // far.
    SystemActionParameters p = request("positioning", "move");
    EXPECT_EQ(execute_positioning_action(p, hands).error(), "Movement type is required");
    p.movement_type = "absolute";
    EXPECT_EQ(execute_positioning_action(p, hands).error(), "X coordinate is required");
    p.x = 10;
    EXPECT_EQ(execute_positioning_action(p, hands).error(), "Y coordinate is required");
    EXPECT_TRUE(windows.journal().empty());

    struct Case {
        std::string movement;
        std::int32_t x, y;
        bool offset;
        WindowRect start;
        std::string message, label;
        WindowRect end;
    };
    // Relative moves add to the frame's corner: 100 + 10 = 110 and 100 - 20 = 80. The random
    // offset comes on top of that, so 5 and -3 turn it into (115, 77). The label repeats the
    // movement type as given, even when it is treated as absolute.
    const std::vector<Case> cases = {
        {"absolute",
         30,
         -40,
         false,
         {100, 100, 800, 600},
         "Window moved to (30, -40)",
         "Moved window (absolute positioning)",
         {30, -40, 800, 600}},
        {"relative",
         10,
         -20,
         false,
         {100, 100, 800, 600},
         "Window moved to (110, 80)",
         "Moved window (relative positioning)",
         {110, 80, 800, 600}},
        {"relative",
         10,
         -20,
         true,
         {100, 100, 800, 600},
         "Window moved to (115, 77)",
         "Moved window (relative positioning)",
         {115, 77, 800, 600}},
        // Anything but "relative" is absolute.
        {"Relative",
         5,
         6,
         false,
         {100, 100, 800, 600},
         "Window moved to (5, 6)",
         "Moved window (Relative positioning)",
         {5, 6, 800, 600}},
    };
    for (const Case& c : cases) {
        // Each case starts from an iconified window at the same frame. The later checks can then
        // show that a move restores it first, and also leaves it on top and active.
        windows.set(kWindow, FakeWindows::Window{c.start, true});
        windows.clear_journal();
        p.movement_type = c.movement;
        p.x = c.x;
        p.y = c.y;
        p.enable_random_offset = c.offset;
        // Equal bounds make the offset a fixed amount, so the expected places hold whatever the
        // generator would return.
        p.random_offset_min_x = p.random_offset_max_x = 5;
        p.random_offset_min_y = p.random_offset_max_y = -3;
        auto r = execute_positioning_action(p, hands);
        ASSERT_TRUE(r) << c.movement << ": " << r.error();
        EXPECT_EQ(*r, (SystemActionResult{true, c.message, c.label}));
        EXPECT_EQ(windows.window(kWindow)->frame, c.end) << c.message;
        EXPECT_FALSE(windows.window(kWindow)->iconic);
        EXPECT_EQ(windows.stacking().back(), kWindow);
        EXPECT_EQ(windows.active(), kWindow);
        EXPECT_EQ(windows.journal().front(), "restore 0x00400007");
    }
}

TEST_F(WindowActionsTest, AnchorsPlaceTheFrameAgainstThePrimaryScreen) {
    struct Case {
        std::string anchor;
        int left, top;
    };
    // An 800 × 600 frame on 1920 × 1080: W = 1120, H = 480.
    const std::vector<Case> cases = {
        {"topLeft", 0, 0},    {"top", 560, 0},        {"topRight", 1120, 0}, {"left", 0, 240},
        {"right", 1120, 240}, {"bottomLeft", 0, 480}, {"bottom", 560, 480},  {"bottomRight", 1120, 480},
    };
    SystemActionParameters p = request("positioning", "anchor");
    EXPECT_EQ(execute_positioning_action(p, hands).error(), "Anchor position is required");
    EXPECT_TRUE(windows.journal().empty());
    for (const Case& c : cases) {
        // Put back before each anchor, so no case depends on where the previous one left the
        // window.
        windows.set(kWindow, FakeWindows::Window{{100, 100, 800, 600}});
        p.anchor_position = c.anchor;
        auto r = execute_positioning_action(p, hands);
        ASSERT_TRUE(r) << c.anchor;
        EXPECT_EQ(r->message,
                  "Window anchored to " + c.anchor + " at (" + std::to_string(c.left) + ", " + std::to_string(c.top) + ")");
        EXPECT_EQ(r->action_performed, "Anchored to " + c.anchor);
        EXPECT_EQ(windows.window(kWindow)->frame, (WindowRect{c.left, c.top, 800, 600})) << c.anchor;
    }

    // Larger than the screen: negative places; the halves truncate toward zero.
    windows.set(kWindow, FakeWindows::Window{{0, 0, 1925, 1083}});
    p.anchor_position = "bottomRight";
    EXPECT_EQ(execute_positioning_action(p, hands)->message, "Window anchored to bottomRight at (-5, -3)");
    p.anchor_position = "bottom";
    EXPECT_EQ(execute_positioning_action(p, hands)->message, "Window anchored to bottom at (-2, -3)");

    // No centre: refused after the restore, the window stays where it is.
    windows.clear_journal();
    p.anchor_position = "center";
    EXPECT_EQ(execute_positioning_action(p, hands).error(), "Unknown anchor position");
    // Unlike an unknown action name, an unknown anchor is noticed only after the window has been
    // restored, so the journal holds that one operation.
    EXPECT_EQ(windows.journal(), Strings{"restore 0x00400007"});
    EXPECT_EQ(windows.window(kWindow)->frame, (WindowRect{-2, -3, 1925, 1083}));
}

TEST_F(WindowActionsTest, LayersRaiseAnIconifiedWindowAfterRestoringItAndLowerToTheBottom) {
    auto back = execute_layers_action(request("layers", "sendToBack"), hands);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (SystemActionResult{true, "Window sent to back successfully", "Sent to back"}));
    EXPECT_EQ(windows.stacking().front(), kWindow);

    windows.clear_journal();
    auto front = execute_layers_action(request("layers", "bringToFront"), hands);
    ASSERT_TRUE(front);
    EXPECT_EQ(*front, (SystemActionResult{true, "Window brought to front successfully", "Brought to front"}));
    EXPECT_EQ(windows.stacking().back(), kWindow);
    // The window is raised twice in one call, and no restore appears because it was not iconified.
    EXPECT_EQ(windows.journal(), (Strings{"raise 0x00400007", "raise 0x00400007"}));
    // One pause for both calls so far, the lowering and the raising.
    EXPECT_EQ(pauses, std::vector<std::uint32_t>{50});

    pauses.clear();
    windows.clear_journal();
    FakeWindows::Window iconic{{1, 2, 3, 4}};
    // An iconified window adds a restore ahead of the raises and a second pause of 50, so the
    // order and both waits are checked.
    iconic.iconic = true;
    windows.set(kWindow, iconic);
    ASSERT_TRUE(execute_layers_action(request("layers", "bringToFront"), hands));
    EXPECT_EQ(windows.journal(), (Strings{"restore 0x00400007", "raise 0x00400007", "raise 0x00400007"}));
    EXPECT_EQ(pauses, (std::vector<std::uint32_t>{50, 50}));
    EXPECT_FALSE(windows.window(kWindow)->iconic);
}

// The process id, name and title disagree with the handle on purpose. The window named by the
// handle moves, and the other one keeps its frame.
TEST_F(WindowActionsTest, TheCarriedIdentityFieldsDoNotChooseTheWindow) {
    SystemActionParameters p = request("positioning", "move");
    p.movement_type = "absolute";
    p.x = 7;
    p.y = 8;
    p.pid = 1;
    p.process_name = "other";
    p.window_title = "Another window";
    ASSERT_TRUE(execute_positioning_action(p, hands));
    EXPECT_EQ(windows.window(kWindow)->frame.left, 7);
    EXPECT_EQ(windows.window(0x00500001)->frame, (WindowRect{0, 0, 50, 50}));
}

TEST_F(WindowActionsTest, WithoutWindowsOnThisPlatformTheActionFailsClearly) {
    // A null window interface is a supported state: the action answers with an error text instead
    // of using the pointer.
    hands.windows = nullptr;
    EXPECT_EQ(execute_size_action(request("size", "maximize"), hands).error(),
              "Window actions are not available on this system");
}

}  // namespace
}  // namespace velto::system::windows
