/*
 * Tests the screenshot arm at three levels: the parameter reader alone, the adapter that checks
 * the system, and the arm reached through the catalogue. The reader's tests run tables of JSON
 * texts against expected records or errors. The others use the fake platform, whose capture log
 * and clipboard show what really happened. The dispatch tests need attach_vision_arms called on
 * the catalogue first.
 */
#include "actions/vision/screenshot_arm.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "actions/vision/vision_arms.hpp"
#include "engine/action.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"

namespace velto::actions::vision {
namespace {

using nlohmann::json;
using velto::vision::capture::CaptureArea;
using velto::vision::capture::ScreenCaptureActionParameters;

// Leaving repeat_count out keeps it empty in the action, which the arm reads as one capture.
engine::MacroAction screenshot_action(json parameters, std::optional<std::uint32_t> repeat_count = std::nullopt) {
    engine::MacroAction action;
    action.id = "s";
    action.action_type = "screenshot_category";
    action.parameters = std::move(parameters);
    action.repeat_count = repeat_count;
    return action;
}

// The rows separate two rules. Among flat keys, an unusable value passes the turn to the next key,
// so "capture_type" 3 yields to "captureType". Between the two nested holders, the first one
// present wins even when it is unusable.
TEST(ScreenCaptureParameters, TheTypeAndTheAreaComeFromTheirKeysInOrder) {
    const struct {
        const char* parameters;
        ScreenCaptureActionParameters expect;
    } cases[] = {
        {R"({})", {"full", std::nullopt, 1}},
        {R"({"capture_type": 3, "captureType": "area", "x": 1, "y": 2, "width": 3, "height": 4})",
         {"area", CaptureArea{1, 2, 3, 4}, 1}},
        {R"({"capture_type": "area", "captureType": "full", "x": 1, "y": 2, "width": 3, "height": 4})",
         {"area", CaptureArea{1, 2, 3, 4}, 1}},
        // "full" reads no coordinate.
        {R"({"capture_type": "full", "x": 1, "y": 2, "width": 3, "height": 4})", {"full", std::nullopt, 1}},
        // Any other type reads the area and is refused later by the capture.
        {R"({"capture_type": "Full", "x": 1, "y": 2, "width": 3, "height": 4})", {"Full", CaptureArea{1, 2, 3, 4}, 1}},
        {R"({"capture_type": "area", "capture_area_x": 1.5, "x": 10, "y": -2, "width": 3, "height": 4})",
         {"area", CaptureArea{10, -2, 3, 4}, 1}},
        {R"({"capture_type": "area", "capture_area_x": 7, "x": 10, "capture_area_y": 8, "y": 2, "capture_area_width": 9,
             "capture_area_height": 11})",
         {"area", CaptureArea{7, 8, 9, 11}, 1}},
        // A negative width is no count: the next key, then nothing.
        {R"({"capture_type": "area", "x": 1, "y": 2, "capture_area_width": -3, "width": 5, "height": 4})",
         {"area", CaptureArea{1, 2, 5, 4}, 1}},
        // Low 32 bits of large integers.
        {R"({"capture_type": "area", "x": 4294967297, "y": -4294967295, "width": 4294967298, "height": 1})",
         {"area", CaptureArea{1, 1, 2, 1}, 1}},
        // Three flat values and no nested area: no area.
        {R"({"capture_type": "area", "x": 1, "y": 2, "width": 3})", {"area", std::nullopt, 1}},
        // The nested area, whose values replace every flat one.
        {R"({"capture_type": "area", "x": 1, "y": 2, "width": 3, "captureArea": {"area": {"x": 5, "y": 6, "width": 7, "height": 8}}})",
         {"area", CaptureArea{5, 6, 7, 8}, 1}},
        {R"({"capture_type": "area", "capture_area": {"area": {"x": -5, "y": 6, "width": 7, "height": 8}}})",
         {"area", CaptureArea{-5, 6, 7, 8}, 1}},
        // The first present key decides: a "captureArea" without the "area" level gives no area.
        {R"({"capture_type": "area", "captureArea": {"x": 1, "y": 2, "width": 3, "height": 4},
             "capture_area": {"area": {"x": 5, "y": 6, "width": 7, "height": 8}}})",
         {"area", std::nullopt, 1}},
        {R"({"capture_type": "area", "captureArea": "here"})", {"area", std::nullopt, 1}},
        {R"({"capture_type": "area", "captureArea": {"area": [1, 2, 3, 4]}})", {"area", std::nullopt, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        // Parsing from text matters for the number kinds: non-negative numbers arrive as unsigned
        // and negative ones as signed, so the rows reach both branches of the integer readers.
        auto record = screen_capture_parameters_from(json::parse(c.parameters), std::nullopt);
        ASSERT_TRUE(record) << record.error().to_string();
        EXPECT_EQ(record->capture_type, c.expect.capture_type);
        EXPECT_EQ(record->area, c.expect.area);
        EXPECT_EQ(record->count, 1u);
    }
    // The count is set before the early return for "full", so it holds without any area.
    auto counted = screen_capture_parameters_from(json::object(), 4);
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->count, 4u);
}

// Once the "area" object exists, a bad value is an error and no longer means "no area". The kinds
// differ by field: -3 is refused as a width, though a negative x is accepted, and 4.0 is refused
// because it is a floating-point number.
TEST(ScreenCaptureParameters, ANestedAreaMissingOrMalformedValueIsRefused) {
    const struct {
        const char* area;
        const char* error;
    } cases[] = {
        {R"({"y": 2, "width": 3, "height": 4})", "Missing 'x' coordinate in capture area"},
        {R"({"x": 1.5, "y": 2, "width": 3, "height": 4})", "Invalid 'x' coordinate format"},
        {R"({"x": 1, "width": 3, "height": 4})", "Missing 'y' coordinate in capture area"},
        {R"({"x": 1, "y": "2", "width": 3, "height": 4})", "Invalid 'y' coordinate format"},
        {R"({"x": 1, "y": 2, "height": 4})", "Missing 'width' in capture area"},
        {R"({"x": 1, "y": 2, "width": -3, "height": 4})", "Invalid 'width' format"},
        {R"({"x": 1, "y": 2, "width": 3})", "Missing 'height' in capture area"},
        {R"({"x": 1, "y": 2, "width": 3, "height": 4.0})", "Invalid 'height' format"},
        // In order: the first failing value speaks.
        {R"({"x": "1", "width": "3"})", "Invalid 'x' coordinate format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        // No flat coordinates are given, since four usable ones would win and the nested area
        // would never be read.
        json parameters = {{"capture_type", "area"}, {"captureArea", {{"area", json::parse(c.area)}}}};
        auto record = screen_capture_parameters_from(parameters, std::nullopt);
        ASSERT_FALSE(record);
        // Comparing the JSON form checks the kind of error along with its text.
        EXPECT_EQ(record.error().to_json(), core::AppError::input_init(c.error).to_json());
    }
}

// Passes the system in as an argument, so the refusal can be tested on any build machine.
TEST(ScreenCaptureAdapter, AnotherSystemIsRefusedAfterTheParametersAreRead) {
    platform::fake::FakePlatform fake;
    velto::vision::capture::CaptureDevices devices;
    devices.screen = velto::vision::screenshots::screen_source(&fake.platform);
    devices.clipboard = fake.platform.clipboard.get();
    // Empty parameters read as a full capture, so the only thing left to refuse is the system.
    engine::MacroAction action = screenshot_action(json::object());
    auto refused = execute_screen_capture_action_with_os(action, core::os_detection::OperatingSystem::MacOS, devices);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_json(),
              core::AppError(core::SystemError{core::system_error::OsNotSupported{"MacOS"}}).to_json());
    // An empty capture log shows that the refusal came before the screen was read.
    EXPECT_TRUE(fake.screen_capture().captures().empty());

    // Here both checks would fail: x is present, y is not, and the system is still MacOS. The
    // error about y shows that the parameters are read first.
    action.parameters = {{"capture_type", "area"}, {"captureArea", {{"area", {{"x", 1}}}}}};
    auto bad = execute_screen_capture_action_with_os(action, core::os_detection::OperatingSystem::MacOS, devices);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().to_json(), core::AppError::input_init("Missing 'y' coordinate in capture area").to_json());
}

// Records both kinds of wait in one list and returns at once, so the test sees the requested times
// without spending them.
struct CountingPacing : engine::Pacing {
    void pause(std::uint64_t ms) override { pauses.push_back(ms); }
    // Answers true without looking at the token, so a run with this pacing is never cut short
    // here.
    bool sleep_unless_cancelled(const engine::CancelToken&, std::uint64_t ms) override {
        pauses.push_back(ms);
        return true;
    }
    std::vector<std::uint64_t> pauses;
};

// Follows one action from dispatch to the clipboard, with a repeat count of 2 and the type under
// the camelCase key.
TEST(ScreenshotArm, AScreenshotActionPutsThePngOnTheRunsClipboard) {
    engine::Catalogue catalogue;
    attach_vision_arms(catalogue);
    platform::fake::FakePlatform fake;
    CountingPacing pacing;
    engine::RunContext context{.catalogue = catalogue, .platform = &fake.platform, .pacing = &pacing};
    engine::MacroAction action =
        screenshot_action({{"captureType", "area"}, {"x", 30}, {"y", 40}, {"width", 20}, {"height", 10}}, 2);
    auto result = catalogue.dispatch(action, context);
    ASSERT_TRUE(result) << result.error().to_string();
    // The message names the build's system, so this expectation holds on a Linux build.
    EXPECT_EQ(result->message, "Screen capture executed successfully on Linux");
    // Two captures ask for one pause of 100 ms. It reaches this list through devices.sleep and the
    // context's clock, which shows that the arm does not sleep on its own.
    EXPECT_EQ(pacing.pauses, (std::vector<std::uint64_t>{100}));
    // Each repetition sets the clipboard anew; the image read below is the one left at the end.
    EXPECT_EQ(fake.clipboard().images_set(), 2u);
    const std::string png = *fake.clipboard().png();
    const cv::Mat image = cv::imdecode(std::vector<std::uint8_t>(png.begin(), png.end()), cv::IMREAD_UNCHANGED);
    // A failed decode gives an empty Mat, so the size must be asserted before a pixel is read.
    ASSERT_EQ(image.cols, 20);
    ASSERT_EQ(image.rows, 10);
    // The area starts at (30, 40), so the image's pixel (0, 0) must carry the pattern of that
    // screen position. A capture that ignored the offset would show the pattern of (0, 0).
    const auto want = platform::fake::FakeScreenCapture::pattern_at(30, 40);
    EXPECT_EQ(image.at<cv::Vec3b>(0, 0), cv::Vec3b(want[0], want[1], want[2]));
}

// The arm accepts a null platform and passes it on to screen_source, so the failure comes back as
// an error result from the capture instead of a crash.
TEST(ScreenshotArm, WithoutAPlatformTheActionFailsClearly) {
    engine::Catalogue catalogue;
    attach_vision_arms(catalogue);
    engine::RunContext context{.catalogue = catalogue};
    engine::MacroAction action = screenshot_action(json::object());
    auto result = catalogue.dispatch(action, context);
    ASSERT_FALSE(result);
    // The text is nested: the full-screen capture wraps the error that came from reading the
    // screen.
    EXPECT_EQ(result.error().to_string(),
              "System Error: Screen capture system error: Failed to capture full screen: System Error: Failed to "
              "initialize input system: Failed to execute X11 screen capture: the screen cannot be read on this display");
}

}  // namespace
}  // namespace velto::actions::vision
