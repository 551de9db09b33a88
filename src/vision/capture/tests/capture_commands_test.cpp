/*
 * Tests the two ways a capture is asked for: capture_screen_area, which answers a PNG data URL
 * with the request's numbers, and execute_screen_capture, which puts a PNG on the clipboard. The
 * fixtures wire a fake screen and, for the action, a fake clipboard and a recorded sleep into the
 * structs the calls receive, so a test arranges a desktop or a failure by changing a fixture
 * member first. Pictures are decoded again and compared with the pattern the fake screen gives for
 * each position, which checks where a crop was taken as well as its size.
 */
#include <gtest/gtest.h>

#include "command_context.hpp"
#include "png_reading.hpp"
#include "vision/capture/capture_commands.hpp"

namespace velto::vision::capture {
namespace {

using nlohmann::json;
using platform::Monitor;
using platform::ScreenRect;
using platform::fake::FakeScreenCapture;

// Every pixel of `image` is the fake screen's at (left + x, top + y), and opaque.
::testing::AssertionResult shows_screen_at(const cv::Mat& image, int left, int top) {
    // Without this check an empty image would run neither loop and count as a match.
    if (image.empty()) return ::testing::AssertionFailure() << "no image";
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const auto want = FakeScreenCapture::pattern_at(left + x, top + y);
            // The step follows the channel count, since the image may decode to three or four
            // channels; alpha is compared only when there is a fourth.
            const std::uint8_t* p = image.ptr<std::uint8_t>(y) + x * image.channels();
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || (image.channels() == 4 && p[3] != 255))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
        }
    return ::testing::AssertionSuccess();
}

struct CaptureScreenArea : ::testing::Test {
    CaptureScreenArea() {
        register_capture_commands(commands);
        source.capture = &screen();
        // The lambda reads the member at each call, so a test can replace `monitors` after the
        // fixture is built.
        source.monitors = [this]() -> std::expected<std::vector<Monitor>, std::string> { return monitors; };
    }
    FakeScreenCapture& screen() { return ctx.platform.screen_capture(); }

    // Goes through the registered command, so the parsing of the arguments and the JSON form of
    // the answer are tested too; the other tests call capture_screen_area directly.
    dispatch::Reply call(const json& args) { return commands.find("capture_screen_area")->call(args, ctx.context); }

    dispatch::CommandSet commands;
    velto::test::TestContext ctx;
    // One primary monitor at the origin; the expected sizes of 1920 and 1080 come from here unless
    // a test sets its own list.
    std::vector<Monitor> monitors{{{0, 0, 1920, 1080}, true}};
    // Declared last because it points into `ctx` and reads `monitors`: members are destroyed in
    // reverse order, so it goes before what it refers to.
    screenshots::ScreenSource source;
};

// The edge cases of the request: what is cut out, and what the answer reports.
TEST_F(CaptureScreenArea, CropsOnlyAFullAreaRequestAndEchoesTheNumbers) {
    // Each case keeps the picture apart from the reported numbers, because the two differ. Only
    // the exact text "area" with all four numbers crops: "AREA" at (10, 10) of 20 by 20 still
    // gives the whole 1920 by 1080 picture, yet reports 10, 10, 20, 20.
    struct Case {
        const char* name;
        ScreenCaptureParameters p;
        ScreenRect image;  // the part of the screen the PNG shows
        // What the answer must report: the request's own values, with 0 for a missing x or y and
        // the screen's size for a missing width or height. A width of -1 at x 1900 reaches the
        // right edge, so the picture is 1920 - 1900 = 20 wide while -1 is reported.
        std::int32_t x, y, width, height;
    } cases[] = {
        {"full with an x", {"full", 100, {}, {}, {}}, {0, 0, 1920, 1080}, 100, 0, 1920, 1080},
        {"area without height", {"area", 0, 0, 200, {}}, {0, 0, 1920, 1080}, 0, 0, 200, 1080},
        {"upper case", {"AREA", 10, 10, 20, 20}, {0, 0, 1920, 1080}, 10, 10, 20, 20},
        {"mixed case", {"Area", 10, 10, 20, 20}, {0, 0, 1920, 1080}, 10, 10, 20, 20},
        {"a plain crop", {"area", 100, 200, 300, 50}, {100, 200, 300, 50}, 100, 200, 300, 50},
        {"over the right edge", {"area", 1870, 10, 100, 100}, {1870, 10, 50, 100}, 1870, 10, 100, 100},
        {"width -1", {"area", 1900, 7, -1, 3}, {1900, 7, 20, 3}, 1900, 7, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = capture_screen_area(c.p, source);
        ASSERT_TRUE(result) << result.error().to_string();
        EXPECT_EQ(result->x, c.x);
        EXPECT_EQ(result->y, c.y);
        EXPECT_EQ(result->width, c.width);
        EXPECT_EQ(result->height, c.height);
        const cv::Mat image = test::decode_data_url(result->data_url);
        // The size has to be asserted before the pixels: shows_screen_at looks only at the pixels
        // the image has, so a crop that came out too small would pass it.
        ASSERT_EQ(image.cols, c.image.width);
        ASSERT_EQ(image.rows, c.image.height);
        EXPECT_TRUE(shows_screen_at(image, c.image.x, c.image.y));
    }
}

// Four ways to end up with no pixels: x left of the screen, x or y exactly one past the last
// column or row (1920, 1080), and a width of 0. A negative x is refused and not clipped to the
// part that is visible.
TEST_F(CaptureScreenArea, AnEmptyCropIsAnEncodingErrorAndReadsNothing) {
    for (ScreenCaptureParameters p :
         {ScreenCaptureParameters{"area", -1, 0, 10, 10}, ScreenCaptureParameters{"area", 1920, 0, 10, 10},
          ScreenCaptureParameters{"area", 0, 1080, 10, 10}, ScreenCaptureParameters{"area", 5, 5, 0, 10}}) {
        SCOPED_TRACE(*p.x);
        auto result = capture_screen_area(p, source);
        ASSERT_FALSE(result);
        // Compares only the start of the text, because the message goes on with the size of the
        // empty crop.
        EXPECT_EQ(
            result.error().to_string().rfind(
                "System Error: Failed to initialize input system: Failed to encode cropped image: the image is empty", 0),
            0u)
            << result.error().to_string();
    }
    // No screenshot was recorded for any of the four requests, so the crop is judged before the
    // screen is read.
    EXPECT_TRUE(screen().captures().empty());
}

// On a desktop whose primary monitor is not at the corner, "the screen" is that monitor:
// the whole shot, the crop's origin and the reported size are all its own.
TEST_F(CaptureScreenArea, ThePrimaryMonitorIsTheScreen) {
    // The primary monitor is second in the list on purpose: code that took the first one would
    // report 800 by 600.
    monitors = {{{0, 0, 800, 600}, false}, {{800, 0, 1120, 1080}, true}};
    auto full = capture_screen_area({"full", {}, {}, {}, {}}, source);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width, 1120);
    EXPECT_EQ(full->height, 1080);
    const cv::Mat whole = test::decode_data_url(full->data_url);
    ASSERT_EQ(whole.cols, 1120);
    EXPECT_TRUE(shows_screen_at(whole, 800, 0));

    // The request counts from the primary monitor's corner. From x 1100 only 1120 - 1100 = 20
    // columns are left of the 100 asked for, and they start at 800 + 1100 = 1900 on the desktop.
    auto cut = capture_screen_area({"area", 1100, 0, 100, 20}, source);
    ASSERT_TRUE(cut);
    const cv::Mat part = test::decode_data_url(cut->data_url);
    ASSERT_EQ(part.cols, 20);
    ASSERT_EQ(part.rows, 20);
    EXPECT_TRUE(shows_screen_at(part, 1900, 0));
}

TEST_F(CaptureScreenArea, AFailedScreenshotIsAnsweredUnchanged) {
    // The failure is set once and has to hold for both requests. The area request expects the same
    // "primary screenshot" text as the full one.
    screen().fail_with("the connection to the X display was lost");
    for (ScreenCaptureParameters p :
         {ScreenCaptureParameters{"full", {}, {}, {}, {}}, ScreenCaptureParameters{"area", 1, 1, 5, 5}}) {
        auto result = capture_screen_area(p, source);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().to_string(),
                  "System Error: Failed to initialize input system: X11 primary screenshot failed: the connection to the "
                  "X display was lost");
    }
}

TEST_F(CaptureScreenArea, TheCommandAnswersTheResultInItsKeyOrderOrTheErrorAsJson) {
    auto reply = call({{"parameters", {{"capture_type", "area"}, {"x", 5}, {"y", 6}, {"width", 7}, {"height", 8}}}});
    ASSERT_TRUE(reply) << reply.error().dump();
    // The keys are gathered in iteration order, so the reply's object must keep insertion order;
    // one that sorted its keys would put data_url first.
    std::vector<std::string> keys;
    for (auto it = reply->begin(); it != reply->end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"x", "y", "width", "height", "data_url", "timestamp"}));
    EXPECT_EQ((*reply)["width"], 7);
    const cv::Mat image = test::decode_data_url((*reply)["data_url"].get<std::string>());
    ASSERT_EQ(image.cols, 7);
    EXPECT_TRUE(shows_screen_at(image, 5, 6));
    EXPECT_TRUE((*reply)["timestamp"].is_number_unsigned());

    auto bad = call({{"parameters", {{"x", 5}}}});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "invalid args `parameters` for command `capture_screen_area`: missing field `capture_type`");

    // The parameters may also come as an array read by position: type, x, y, width, height. An x
    // of 1920 leaves a crop of 0×10. This error is the JSON form of an AppError, while the missing
    // field above is answered with a plain string.
    auto empty = call({{"parameters", json::array({"area", 1920, 0, 10, 10})}});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(),
              core::AppError::input_init("Failed to encode cropped image: the image is empty (0×10)").to_json());
}

// Nothing here really waits: the sleep function notes the requested milliseconds and returns,
// which lets a test count the pauses and act during one.
struct ScreenCaptureAction : ::testing::Test {
    ScreenCaptureAction() {
        devices.screen.capture = &screen;
        devices.screen.monitors = platform::desktop_as_one_monitor(screen);
        devices.clipboard = &clipboard;
        devices.sleep = [this](std::uint32_t ms) {
            // The pause is noted before the hook runs, so inside `on_sleep` the size of `sleeps`
            // is the number of the current pause, counted from 1.
            sleeps.push_back(ms);
            if (on_sleep) on_sleep();
        };
    }
    FakeScreenCapture screen;
    platform::fake::FakeClipboard clipboard;
    CaptureDevices devices;
    std::vector<std::uint32_t> sleeps;
    // Empty unless a test sets it; the sleep function checks for that, since calling an empty
    // std::function throws.
    std::function<void()> on_sleep;
};

TEST_F(ScreenCaptureAction, AnAreaLandsOnTheClipboardAsAnOpaquePng) {
    auto response = execute_screen_capture({"area", CaptureArea{100, 200, 300, 50}, 1}, devices);
    ASSERT_TRUE(response) << response.error().to_string();
    EXPECT_EQ(response->message, "Screen capture executed successfully on Linux");
    EXPECT_EQ(response->action, core::ActionType::ScreenCapture);
    EXPECT_FALSE(response->metadata);
    ASSERT_TRUE(clipboard.png());
    const cv::Mat image = test::decode_png(*clipboard.png());
    ASSERT_EQ(image.cols, 300);
    ASSERT_EQ(image.rows, 50);
    EXPECT_TRUE(shows_screen_at(image, 100, 200));
    // A single shot has no second one to wait for, so no pause is expected.
    EXPECT_TRUE(sleeps.empty());
}

// Three screenshots with two pauses between them; the clipboard keeps the third, taken of
// a screen that changed during the second pause.
TEST_F(ScreenCaptureAction, RepeatedShotsPauseBetweenAndTheLastStays) {
    on_sleep = [this] {
        // The first pause leaves the screen alone; only the second swaps it, between the second
        // and third shots.
        if (sleeps.size() != 2) return;
        platform::ScreenImage changed;
        changed.width = 64;
        changed.height = 48;
        // Bytes per row at four bytes a pixel: 64 * 4 = 256, so the buffer filled below holds 256
        // * 48 = 12288 bytes.
        changed.stride = 64 * 4;
        changed.pixels.assign(changed.stride * 48, 0x80);
        screen.set_screen(std::move(changed));
    };
    auto response = execute_screen_capture({"full", std::nullopt, 3}, devices);
    ASSERT_TRUE(response) << response.error().to_string();
    // Three shots make two pauses of 100 ms, with none after the last.
    EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{100, 100}));
    EXPECT_EQ(screen.captures().size(), 3u);
    EXPECT_EQ(clipboard.images_set(), 3u);
    const cv::Mat image = test::decode_png(*clipboard.png());
    ASSERT_EQ(image.cols, 64);
    // Reading as Vec3b relies on the PNG having decoded to three channels.
    EXPECT_EQ(image.at<cv::Vec3b>(0, 0), cv::Vec3b(0x80, 0x80, 0x80));
}

// With a count of 0 the type is not even checked: "nonsense" succeeds here, while an unsupported
// type with a count of 1 is an error in the next test.
TEST_F(ScreenCaptureAction, ACountOfZeroSucceedsWithoutAShotWhateverTheType) {
    for (const char* type : {"full", "nonsense"}) {
        auto response = execute_screen_capture({type, std::nullopt, 0}, devices);
        ASSERT_TRUE(response) << type;
        EXPECT_EQ(response->message, "Screen capture executed successfully on Linux");
    }
    EXPECT_TRUE(screen.captures().empty());
    EXPECT_EQ(clipboard.images_set(), 0u);
}

// Unlike capture_screen_area, the action does not cut an area at the screen's edge: 1900 + 100
// passes 1920, so the request fails.
TEST_F(ScreenCaptureAction, FailuresEndTheActionWithTheirTexts) {
    struct Case {
        const char* name;
        ScreenCaptureActionParameters p;
        std::function<void()> arrange;
        std::string error;
        // Screenshots the fake recorded during this case. It is 0 when the parameters are refused
        // first, and 1 when the clipboard fails, since the shot is taken before the clipboard is
        // used.
        std::size_t captures;
    } cases[] = {
        {"area without area",
         {"area", std::nullopt, 2},
         [] {},
         "Input Error: Screen capture error: Capture area is required for area capture",
         0},
        {"other type",
         {"Full", std::nullopt, 1},
         [] {},
         "Input Error: Screen capture error: Unsupported capture type: Full",
         0},
        {"area off the screen",
         {"area", CaptureArea{1900, 1000, 100, 100}, 1},
         [] {},
         "System Error: Screen capture system error: Failed to capture area: System Error: Failed to initialize input "
         "system: X11 area screenshot failed: the area (1900, 1000) 100×100 lies outside the screen of 1920×1080",
         1},
        {"empty area",
         {"area", CaptureArea{10, 10, 0, 5}, 1},
         [] {},
         "System Error: Screen capture system error: Failed to capture area: System Error: Failed to initialize input "
         "system: X11 area screenshot failed: the area 0×5 is empty",
         1},
        {"display gone",
         {"full", std::nullopt, 1},
         [this] { screen.fail_with("the connection to the X display was lost"); },
         "System Error: Screen capture system error: Failed to capture full screen: System Error: Failed to initialize "
         "input system: X11 primary screenshot failed: the connection to the X display was lost",
         0},
        {"clipboard refuses",
         {"full", std::nullopt, 1},
         [this] { clipboard.refuse("another program kept the clipboard"); },
         "System Error: Screen capture system error: X11 clipboard failed: another program kept the clipboard",
         1},
        {"no clipboard",
         {"full", std::nullopt, 1},
         [this] { devices.clipboard = nullptr; },
         "System Error: Screen capture system error: Failed to execute X11 clipboard command: the clipboard is not available",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so a display failure left by an earlier case is cleared
        // before this one arranges its own.
        screen.fail_with(std::nullopt);
        // The fake's list grows over the whole loop, so only the difference belongs to this case.
        const std::size_t before = screen.captures().size();
        c.arrange();
        auto response = execute_screen_capture(c.p, devices);
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().to_string(), c.error);
        EXPECT_EQ(screen.captures().size() - before, c.captures);
        // Puts back the pointer that the "no clipboard" case sets to null.
        devices.clipboard = &clipboard;
    }
}

}  // namespace
}  // namespace velto::vision::capture
