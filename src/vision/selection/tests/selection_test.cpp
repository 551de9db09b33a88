/*
 * Checks both capture functions against a scripted overlay and a fake screen. Each test first
 * tells the fake selection how to answer, then calls a function directly with a short time-out and
 * compares the value or the error. Where a picture matters, the data URL is decoded back into
 * pixels, and the fake screen's list of captures shows whether the PNG came from the overlay or
 * from a new capture.
 */
#include "vision/selection/selection.hpp"

#include <gtest/gtest.h>

#include "platform/fake/fake_screen_capture.hpp"
#include "platform/fake/fake_selection.hpp"
#include "vision/selection/tests/decode.hpp"

namespace velto::vision::selection {
namespace {

using namespace std::chrono_literals;
using platform::ScreenImage;
using platform::ScreenRect;
using platform::SelectedArea;

// Pixels as the X server hands them over: B, G, R and a padding byte of 0.
ScreenImage padded_pixels(int width, int height) {
    ScreenImage image;
    image.width = width;
    image.height = height;
    // Rows are packed without a gap: 200 pixels take 800 bytes.
    image.stride = static_cast<std::size_t>(width) * 4;
    image.pixels.resize(image.stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            // Each channel follows the position, so shifted rows or swapped channels show up:
            // pixel (3, 5) is 3, 5, 8. Sums above 255 wrap, so (199, 99) has 298 - 256 = 42 in its
            // third byte.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 0;
        }
    return image;
}

class SelectionTest : public ::testing::Test {
protected:
    platform::fake::FakeSelection selection;
    platform::fake::FakeScreenCapture capture;
    // Must stay below `capture`, which its initialiser uses, as members are initialised in the
    // order of declaration. GoogleTest builds a new fixture for each test, so answers, captures
    // and stop counts do not carry over.
    screenshots::ScreenSource screen{&capture, platform::desktop_as_one_monitor(capture)};
};

TEST_F(SelectionTest, AnAreaAnswersItsRectangleAndAnOpaquePngOfThePixelsTheOverlayRead) {
    // The image has exactly the rectangle's size; any other size would send the code to the screen
    // and fail the last check.
    selection.answer_area(SelectedArea{{300, 300, 200, 100}, padded_pixels(200, 100)});
    auto area = capture_area_with_selection(&selection, screen, 1s);
    ASSERT_TRUE(area.has_value()) << area.error().message;
    std::vector<std::string> keys;
    // Kept in a variable because items() only refers to the object, which has to outlive the loop.
    const auto json = area->to_json();
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"x", "y", "width", "height", "data_url"}));
    EXPECT_EQ((std::vector<int>{area->x, area->y, area->width, area->height}), (std::vector<int>{300, 300, 200, 100}));
    const cv::Mat png = test::decode_data_url(area->data_url);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(png.cols, 200);
    EXPECT_EQ(png.rows, 100);
    const ScreenImage expected = padded_pixels(200, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const auto px = test::bgra_at(png, x, y);
            const std::uint8_t* want = expected.row(y) + 4 * x;
            // The source has 0 in this byte, so 255 proves that the pixels were made opaque before
            // encoding.
            ASSERT_EQ(px[3], 255) << x << "," << y;
            ASSERT_TRUE(px[0] == want[0] && px[1] == want[1] && px[2] == want[2]) << x << "," << y;
        }
    EXPECT_TRUE(capture.captures().empty());  // the overlay's own pixels were enough
}

TEST_F(SelectionTest, WithoutTheOverlaysPixelsTheScreenIsCapturedAndAFailedCaptureLeavesTheUrlEmpty) {
    selection.answer_area(SelectedArea{{10, 20, 30, 40}, std::nullopt});
    auto area = capture_area_with_selection(&selection, screen, 1s);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(capture.captures(), (std::vector<ScreenRect>{{10, 20, 30, 40}}));
    const cv::Mat png = test::decode_data_url(area->data_url);
    ASSERT_FALSE(png.empty());
    // The PNG's corner (0, 0) is the screen's pixel (10, 20), the rectangle's origin.
    const auto want = platform::fake::FakeScreenCapture::pattern_at(10, 20);
    const auto px = test::bgra_at(png, 0, 0);
    EXPECT_TRUE(px[0] == want[0] && px[1] == want[1] && px[2] == want[2] && px[3] == 255);

    // The scripted area is still in force for the second call; only the capture fails now, and
    // that must cost the picture but not the rectangle.
    capture.fail_with("the display went away");
    area = capture_area_with_selection(&selection, screen, 1s);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->x, 10);
    EXPECT_EQ(area->height, 40);
    EXPECT_EQ(area->data_url, "");
}

TEST_F(SelectionTest, AnAreaNarrowerOrLowerThanElevenPixelsIsRefused) {
    struct Case {
        int width, height;
        bool accepted;
    };
    // The first two cases fall short by one pixel on one side each, so both comparisons are tested
    // alone; 11x11 is the smallest area that passes.
    for (const Case c : {Case{10, 100, false}, Case{100, 10, false}, Case{0, 0, false}, Case{11, 11, true}}) {
        selection.answer_area(SelectedArea{{5, 5, c.width, c.height}, std::nullopt});
        auto area = capture_area_with_selection(&selection, screen, 1s);
        EXPECT_EQ(area.has_value(), c.accepted) << c.width << "x" << c.height;
        if (!area) {
            EXPECT_EQ(area.error(), (core::CommandError{core::ErrorCategory::InvalidParameters, kTooSmall}));
        }
    }
}

TEST_F(SelectionTest, ACancelledOrImpossibleSelectionAnswersItsOwnText) {
    selection.answer_cancel();
    EXPECT_EQ(capture_area_with_selection(&selection, screen, 1s).error(),
              (core::CommandError{core::ErrorCategory::Cancelled, "Sélection annulée"}));
    EXPECT_EQ(capture_point_with_selection(&selection, 1s).error(),
              (core::CommandError{core::ErrorCategory::Cancelled, "Selection cancelled"}));
    // A null selection must give the same category and text as a user's cancellation, for the area
    // here and for the point below.
    EXPECT_EQ(capture_area_with_selection(nullptr, screen, 1s).error(),
              (core::CommandError{core::ErrorCategory::Cancelled, "Sélection annulée"}));
    EXPECT_EQ(capture_point_with_selection(nullptr, 1s).error(),
              (core::CommandError{core::ErrorCategory::Cancelled, "Selection cancelled"}));
}

TEST_F(SelectionTest, ASelectionNobodyFinishesTimesOutAndItsOverlayIsStoppedBeforeTheAnswer) {
    // The fake gives no result of its own, so each call below waits its full 100 ms and then has
    // to request the stop.
    selection.answer_never();
    EXPECT_EQ(capture_area_with_selection(&selection, screen, 100ms).error(),
              (core::CommandError{core::ErrorCategory::Timeout, "Timeout - aucune sélection effectuée"}));
    // Read straight after the call: the count is already 1 because the thread is joined before the
    // answer. The point's call then raises it to 2.
    EXPECT_EQ(selection.stopped(), 1);
    EXPECT_EQ(capture_point_with_selection(&selection, 100ms).error(),
              (core::CommandError{core::ErrorCategory::Timeout, "Timeout - no point selected"}));
    EXPECT_EQ(selection.stopped(), 2);
}

TEST_F(SelectionTest, APointAnswersItsCoordinatesNegativeOnesIncluded) {
    // A negative x must come through unchanged and signed; the exact text also fixes the key
    // order, x before y.
    selection.answer_point({-1280, 45});
    auto point = capture_point_with_selection(&selection, 1s);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(point->to_json().dump(), R"({"x":-1280,"y":45})");
}

}  // namespace
}  // namespace velto::vision::selection
