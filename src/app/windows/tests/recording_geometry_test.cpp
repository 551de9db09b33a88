// Where the recording panel goes inside its target, how a target handle text is read, and
// which targets count as found.

#include <gtest/gtest.h>

#include <limits>

#include "app/windows/recording_windows.hpp"
#include "platform/fake/fake_windows.hpp"

using velto::app::windows::panel_position;
using velto::app::windows::panel_width;
using velto::app::windows::parse_window_handle;
using velto::app::windows::ScreenPoint;
using velto::app::windows::target_window_rect;
using velto::platform::WindowRect;
using velto::platform::fake::FakeWindows;

namespace {

std::string show(ScreenPoint p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

TEST(RecordingGeometry, HandleTextsAndTheNumbersTheyName) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> id;
    } cases[] = {
        {"0x1A2B", 0x1A2B},
        {"0x1a2b", 0x1A2B},
        {"1A2B", 0x1A2B},
        {"0X1A2B", 0x1A2B},
        {"0x0x1A2B", 0x1A2B},  // every "0x" first, then every "0X"
        {"0x0X1A2B", 0x1A2B},
        {"0X0x1A2B", std::nullopt},  // an "0x" after the "0X" is no longer leading when its turn came
        {"0x+1A", 0x1A},
        {"0x0", 0},
        {"0xFFFFFFFFFFFFFFFF", std::numeric_limits<std::uint64_t>::max()},
        {"0x10000000000000000", std::nullopt},  // one digit too many for 64 bits
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"0x+", std::nullopt},
        {"0x1A 2B", std::nullopt},
        {" 0x1A", std::nullopt},
        {"0x-1A", std::nullopt},
        {"0xZZ", std::nullopt},
        {"0x1G", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_window_handle(c.text), c.id) << '"' << c.text << '"';
}

TEST(RecordingGeometry, PanelSitsTwelvePixelsInsideTheTopRightCorner) {
    struct Case {
        WindowRect target;
        std::optional<double> scale;
        const char* expected;
    } cases[] = {
        {{100, 50, 1200, 700}, 1.0, "(1008, 62)"},
        {{100, 50, 1200, 700}, 1.5, "(868, 62)"},  // 420 physical pixels wide
        {{100, 50, 1200, 700}, std::nullopt, "(1008, 62)"},
        {{-1920, -40, 800, 600}, 1.0, "(-1412, -28)"},  // a monitor left of and above the origin
        // Too narrow for the panel and its inset: at the target's left edge.
        {{100, 50, 250, 400}, 1.0, "(100, 62)"},
        {{100, 50, 292, 400}, 1.0, "(100, 62)"},  // offset 0
        {{100, 50, 293, 400}, 1.0, "(101, 62)"},  // offset 1
        {{0, 0, 1280, 800}, 1.0, "(988, 12)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(show(panel_position(c.target, panel_width(c.scale))), c.expected);
    }
}

TEST(RecordingGeometry, PanelWidthRoundsHalfAwayFromZeroAndSaturates) {
    EXPECT_EQ(panel_width(std::nullopt), 280);
    EXPECT_EQ(panel_width(1.0), 280);
    EXPECT_EQ(panel_width(1.5), 420);
    EXPECT_EQ(panel_width(1.25), 350);
    EXPECT_EQ(panel_width(1.003), 281);  // 280.84: rounded, not cut
    EXPECT_EQ(panel_width(1e12), std::numeric_limits<int>::max());
    EXPECT_EQ(panel_width(-1e12), std::numeric_limits<int>::min());
}

TEST(RecordingGeometry, OnlyAShownWindowWithAnAreaIsATarget) {
    FakeWindows windows;
    windows.add(0x10, {100, 50, 1200, 700});
    windows.add(0x11, {0, 0, 0, 300});
    windows.add(0x12, {0, 0, 300, 0});
    windows.add(0x13, {5, 6, 7, 8});
    auto iconic = *windows.window(0x13);
    iconic.iconic = true;
    windows.set(0x13, iconic);

    EXPECT_EQ(target_window_rect(&windows, "0x10"), (WindowRect{100, 50, 1200, 700}));
    EXPECT_EQ(target_window_rect(&windows, "0x0x10"), (WindowRect{100, 50, 1200, 700}));
    for (const char* text : {"0x11", "0x12", "0x13", "0x14", "0x0", "", "0xnope"})
        EXPECT_EQ(target_window_rect(&windows, text), std::nullopt) << text;
    EXPECT_EQ(target_window_rect(nullptr, "0x10"), std::nullopt);  // a platform without windows

    windows.fail("frame", "the X server went away");
    EXPECT_EQ(target_window_rect(&windows, "0x10"), std::nullopt);
}

}  // namespace
