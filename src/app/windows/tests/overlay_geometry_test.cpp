// Where the overlay goes on the primary monitor, for its position settings, monitors placed
// away from the origin and scale factors other than 1.

#include <gtest/gtest.h>

#include "app/windows/windows.hpp"

using velto::app::windows::initial_overlay_position;
using velto::app::windows::LogicalPoint;
using velto::app::windows::MonitorInfo;
using velto::app::windows::overlay_corner;

namespace {

std::string show(LogicalPoint p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

}  // namespace

TEST(OverlayGeometry, EachCornerOfTheMonitorItsSettingNames) {
    const MonitorInfo scaled{0, 0, 1920, 1080, 1.5};  // 1280 x 720 logical
    const MonitorInfo beside{1920, 0, 1280, 1024, 1.0};
    const std::pair<double, double> size{300, 340};
    struct Case {
        const char* position;
        MonitorInfo monitor;
        std::optional<std::pair<double, double>> size;
        LogicalPoint expected;
    } cases[] = {
        {"bottomRight", scaled, size, {956, 356}},
        {"bottomLeft", scaled, size, {24, 356}},
        {"topLeft", scaled, size, {24, 24}},
        {"topRight", scaled, size, {956, 24}},
        // Exact, case-sensitive names; anything else is the top right.
        {"TopLeft", scaled, size, {956, 24}},
        {"bottomright", scaled, size, {956, 24}},
        {"", scaled, size, {956, 24}},
        {"center", scaled, size, {956, 24}},
        // A primary monitor right of another one.
        {"topLeft", beside, size, {1944, 24}},
        {"bottomRight", beside, std::pair<double, double>{240, 200}, {2936, 800}},
        // The window's size unknown: 300 x 340.
        {"bottomRight", beside, std::nullopt, {2876, 660}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("position \"") + c.position + "\" on x = " + std::to_string(c.monitor.x));
        EXPECT_EQ(show(overlay_corner(c.position, c.monitor, c.size)), show(c.expected));
    }
}

TEST(OverlayGeometry, OpensAtTheTopRightOrNearTheOriginWithoutAMonitor) {
    EXPECT_EQ(show(initial_overlay_position(std::nullopt)), "(24, 24)");
    EXPECT_EQ(show(initial_overlay_position(MonitorInfo{0, 0, 1280, 800, 1.0})), "(956, 24)");
    EXPECT_EQ(show(initial_overlay_position(MonitorInfo{0, 0, 3840, 2160, 2.0})), "(1596, 24)");
    EXPECT_EQ(show(initial_overlay_position(MonitorInfo{1920, 60, 1280, 1024, 1.0})), "(2876, 84)");
    // A display that reports no scale is taken at 1 rather than dividing by zero.
    EXPECT_EQ(show(initial_overlay_position(MonitorInfo{0, 0, 1280, 800, 0.0})), "(956, 24)");
}
