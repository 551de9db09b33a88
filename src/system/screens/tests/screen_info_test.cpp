/*
 * Checks how a list of monitors from a fake platform becomes the screen configuration, the reply
 * of the get_screen_configuration command, the primary monitor's resolution and the monitor list
 * that capture uses. The fixture registers the commands and hands them the same fake monitors that
 * the tests arrange through screens(), so a test first sets or refuses the monitors and then asks.
 * The capture test stands apart from the fixture with two fakes of its own, because it needs a
 * screen capture beside the monitors.
 */
#include "system/screens/screen_info.hpp"

#include <gtest/gtest.h>

#include "command_context.hpp"
#include "platform/fake/fake_screen_capture.hpp"
#include "platform/fake/fake_screens.hpp"
#include "system/screens/commands.hpp"

namespace velto::system::screens {
namespace {

using platform::ScreenMonitor;

class ScreenInfoTest : public ::testing::Test {
protected:
    // The command must be registered before get_configuration runs, which uses the result of the
    // lookup without checking it.
    ScreenInfoTest() { register_screens_commands(commands); }

    // Goes through the command by name with an empty argument object, so registration and error
    // mapping are tested together with the configuration.
    dispatch::Reply get_configuration() {
        return commands.find("get_screen_configuration")->call(nlohmann::json::object(), ctx.context);
    }
    platform::fake::FakeScreens& screens() { return ctx.platform.screens(); }

    dispatch::CommandSet commands;
    velto::test::TestContext ctx;
};

TEST_F(ScreenInfoTest, TheBoundsHoldEveryMonitor) {
    struct Case {
        const char* what;
        std::vector<ScreenMonitor> monitors;
        BoundsInfo bounds;
    };
    // The box runs from the smallest left and top edge to the largest right and bottom edge. For
    // "one on the left" the edges are -1280 and 1920, so the width is 3200, and the bottom is the
    // larger of 1080 and 100 + 1024, so the height is 1124. In "with a gap" the empty 500 columns
    // between the monitors count as well.
    const std::vector<Case> cases = {
        {"one", {{0, 0, 1920, 1080, true}}, {0, 0, 1920, 1080}},
        {"side by side", {{0, 0, 1920, 1080, true}, {1920, 0, 1280, 1024, false}}, {0, 0, 3200, 1080}},
        {"one on the left", {{0, 0, 1920, 1080, true}, {-1280, 100, 1280, 1024, false}}, {-1280, 0, 3200, 1124}},
        {"one above", {{0, 0, 1920, 1080, true}, {0, -900, 1600, 900, false}}, {0, -900, 1920, 1980}},
        {"with a gap", {{0, 0, 1000, 800, true}, {1500, 200, 500, 400, false}}, {0, 0, 2000, 800}},
    };
    for (const Case& c : cases) {
        screens().set_monitors(c.monitors);
        auto config = get_windows_screen_config(ctx.context.platform.screens.get());
        ASSERT_TRUE(config) << c.what;
        EXPECT_EQ(config->total_bounds, c.bounds) << c.what;
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(config->displays.size(), c.monitors.size()) << c.what;
        for (std::size_t i = 0; i < c.monitors.size(); ++i) {
            // The id is the position in the list, and the scale factor is expected to be 1.0 for
            // each monitor.
            const DisplayInfo expected{static_cast<std::uint32_t>(i),
                                       c.monitors[i].x,
                                       c.monitors[i].y,
                                       c.monitors[i].width,
                                       c.monitors[i].height,
                                       c.monitors[i].primary,
                                       1.0};
            EXPECT_EQ(config->displays[i], expected) << c.what << " " << i;
        }
    }
}

TEST_F(ScreenInfoTest, TheCommandWritesTheConfigurationInThePagesOrder) {
    screens().set_monitors({{-1280, 0, 1280, 1024, false}, {0, 0, 1920, 1080, true}});
    auto reply = get_configuration();
    ASSERT_TRUE(reply) << reply.error().dump();
    // The text is compared, not the parsed JSON, so a change in key order fails too. The primary
    // monitor comes second and keeps id 1: the list is not sorted by it.
    EXPECT_EQ(reply->dump(),
              R"({"displays":[{"id":0,"x":-1280,"y":0,"width":1280,"height":1024,"is_primary":false,"scale_factor":1.0},)"
              R"({"id":1,"x":0,"y":0,"width":1920,"height":1080,"is_primary":true,"scale_factor":1.0}],)"
              R"("total_bounds":{"x":-1280,"y":0,"width":3200,"height":1080}})");
}

TEST_F(ScreenInfoTest, FailuresReachThePageAsCommandErrors) {
    screens().set_monitors({});
    auto none = get_configuration();
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), (nlohmann::ordered_json{{"category", "unknown"}, {"message", "No displays detected"}}));

    // The platform's own reason does not reach the page; a fixed message replaces it.
    screens().refuse("cannot open the X display \":9\"");
    auto refused = get_configuration();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()["message"], "Failed to enumerate display monitors");
    EXPECT_EQ(refused.error()["category"], "unknown");

    // A missing monitor list gives the same message as a refusing one. The reset comes last
    // because the steps above need the fake in place.
    ctx.context.platform.screens.reset();
    EXPECT_EQ(get_configuration().error()["message"], "Failed to enumerate display monitors");
}

TEST_F(ScreenInfoTest, TheResolutionIsThePrimaryMonitorsSize) {
    // The primary monitor is second, so taking the first one in the list would give 1280 × 1024.
    screens().set_monitors({{-1280, 0, 1280, 1024, false}, {0, 0, 2560, 1440, true}});
    EXPECT_EQ(get_screen_resolution(ctx.context.platform.screens.get()),
              (std::pair<std::int32_t, std::int32_t>{2560, 1440}));
    // Monitors that name no primary one: the usual size.
    screens().set_monitors({});
    // An empty list is no error here, although the configuration command fails on it.
    EXPECT_EQ(get_screen_resolution(ctx.context.platform.screens.get()),
              (std::pair<std::int32_t, std::int32_t>{1920, 1080}));

    // Unlike the configuration, this error carries the platform's reason on to the caller.
    screens().refuse("cannot open the X display \":9\"");
    auto failed = get_screen_resolution(ctx.context.platform.screens.get());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(),
              "System Error: Failed to initialize input system: Failed to read the screen resolution: cannot open the X "
              "display \":9\"");
}

// Screen vision captures the monitors the configuration lists, in its order; without a
// monitor list the whole desktop is one primary monitor.
TEST(CaptureMonitors, AreTheConfiguredMonitorsOrTheWholeDesktop) {
    platform::fake::FakeScreens screens;
    platform::fake::FakeScreenCapture capture;
    screens.set_monitors({ScreenMonitor{0, 0, 1920, 1080, true}, ScreenMonitor{-1280, 0, 1280, 1024, false}});
    auto listed = capture_monitors(&screens, capture)();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, (std::vector<platform::Monitor>{{{0, 0, 1920, 1080}, true}, {{-1280, 0, 1280, 1024}, false}}));

    // A list that refuses does not fall back to the whole desktop; the null list below does.
    screens.refuse("no monitors");
    EXPECT_FALSE(capture_monitors(&screens, capture)().has_value());

    auto whole = capture_monitors(nullptr, capture)();
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, (std::vector<platform::Monitor>{{{0, 0, 1920, 1080}, true}}));
}

}  // namespace
}  // namespace velto::system::screens
