/*
 * Captures areas of a private 1920x1080 screen and compares them byte by byte with a window
 * painted in a known texture. The server and the window are shared by the suite, while each test
 * opens its own capture with the transport given as its parameter, so the same checks run over
 * shared memory and over GetImage. matches_texture does the comparison, and the remaining tests
 * cover the screen's bounds and the refusal of areas that are empty or reach outside it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "painted_window.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "private_desktop.hpp"

namespace velto::platform::linux::x11 {
namespace {

// The window spans x 300 to 939 and y 200 to 559, well inside the screen, so the screen's corners
// show the root background.
constexpr int kLeft = 300, kTop = 200, kWidth = 640, kHeight = 360;

class X11ScreenCaptureTest : public ::testing::TestWithParam<CaptureTransport> {
protected:
    static void SetUpTestSuite() {
        desktop_ = new test::PrivateDesktop("1920x1080x24");
        init_threads();
        install_error_handler();
        window_ = new test::PaintedWindow(kLeft, kTop, kWidth, kHeight);
    }
    // The window is deleted first, while the server it was created on is still running.
    static void TearDownTestSuite() {
        delete window_;
        delete desktop_;
    }
    static test::PrivateDesktop* desktop_;
    static test::PaintedWindow* window_;

    // ASSERT macros cannot be used in a function that returns a value, so a failure is recorded
    // here and null returned; callers must check the pointer before using it.
    std::unique_ptr<X11ScreenCapture> open() {
        auto capture = X11ScreenCapture::open({}, GetParam());
        if (!capture) ADD_FAILURE() << capture.error();
        return capture ? std::move(*capture) : nullptr;
    }
};
test::PrivateDesktop* X11ScreenCaptureTest::desktop_ = nullptr;
test::PaintedWindow* X11ScreenCaptureTest::window_ = nullptr;

// Compares a capture taken at screen (left, top) with the painted texture, pixel by pixel.
::testing::AssertionResult matches_texture(const ScreenImage& image, int left, int top) {
    if (image.layout != PixelLayout::Bgra) return ::testing::AssertionFailure() << "not BGRA";
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.row(y) + 4 * x;
            // Turns image coordinates into window coordinates. For the area at (317, 203), image
            // pixel (0, 0) is compared with texture (17, 3).
            const auto want = test::PaintedWindow::texture(left + x - kLeft, top + y - kTop);
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != 255)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ","
                       << int(p[3]) << ", expected " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ",255";
        }
    return ::testing::AssertionSuccess();
}

TEST_P(X11ScreenCaptureTest, TheDesktopIsTheRootWindow) {
    auto capture = open();
    ASSERT_TRUE(capture);
    // Without this check, a shared-memory capture that had quietly used GetImage would pass the
    // pixel tests as well.
    EXPECT_EQ(capture->shared_memory(), GetParam() != CaptureTransport::GetImage);
    auto desktop = capture->desktop();
    ASSERT_TRUE(desktop) << desktop.error();
    EXPECT_EQ(*desktop, (ScreenRect{0, 0, 1920, 1080}));
}

// The window, and rectangles inside it of other sizes and places (an odd width, one pixel,
// one row), read back exactly and opaque, whatever size the capture before them had.
TEST_P(X11ScreenCaptureTest, AnAreaReadsBackThePaintedPixelsExactly) {
    auto capture = open();
    ASSERT_TRUE(capture);
    const ScreenRect areas[] = {{kLeft, kTop, kWidth, kHeight},
                                {kLeft + 17, kTop + 3, 101, 77},
                                {kLeft + 5, kTop + 9, 1, 1},
                                {kLeft, kTop + kHeight - 1, kWidth, 1},
                                {kLeft + 1, kTop + 1, kWidth - 2, kHeight - 2}};
    // One image serves the whole loop, so its buffer must shrink and grow with the areas: 101x77
    // needs a stride of 404 and 31108 bytes, and the 1x1 area after it exactly 4.
    ScreenImage image;
    for (const ScreenRect& area : areas) {
        SCOPED_TRACE(testing::Message() << area.x << "," << area.y << " " << area.width << "x" << area.height);
        auto done = capture->capture_into(area, image);
        ASSERT_TRUE(done) << done.error();
        ASSERT_EQ(image.width, area.width);
        ASSERT_EQ(image.height, area.height);
        ASSERT_EQ(image.stride, static_cast<std::size_t>(area.width) * 4);
        ASSERT_EQ(image.pixels.size(), image.stride * area.height);
        EXPECT_TRUE(matches_texture(image, area.x, area.y));
    }
}

TEST_P(X11ScreenCaptureTest, TheWholeScreenHoldsTheWindowWhereItIs) {
    auto capture = open();
    ASSERT_TRUE(capture);
    auto image = capture->capture({0, 0, 1920, 1080});
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 1920);
    ASSERT_EQ(image->height, 1080);
    ScreenImage inner;
    inner.width = kWidth;
    inner.height = kHeight;
    inner.stride = kWidth * 4;
    // Cuts the window out of the full capture into tightly packed rows: each source row starts 4 *
    // 300 = 1200 bytes in, and 2560 bytes are copied.
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = image->row(kTop + y) + 4 * kLeft;
        inner.pixels.insert(inner.pixels.end(), row, row + kWidth * 4);
    }
    EXPECT_TRUE(matches_texture(inner, kLeft, kTop));
    // Outside the window: the root's background, opaque.
    EXPECT_EQ(image->row(0)[3], 255);
    // Byte 7679 of the last row is the alpha of the bottom-right pixel.
    EXPECT_EQ(image->row(1079)[4 * 1919 + 3], 255);
}

TEST_P(X11ScreenCaptureTest, AnAreaNotWhollyOnTheScreenIsRefusedWithItsReason) {
    auto capture = open();
    ASSERT_TRUE(capture);
    // The edge cases miss by one pixel: 1911 + 10 = 1921 and 1075 + 6 = 1081. In the last one x +
    // width exceeds the 32-bit maximum of 2147483647, so a bounds check adding them as int would
    // overflow instead of refusing.
    struct Case {
        ScreenRect area;
        std::string error;
    } cases[] = {
        {{0, 0, 0, 10}, "the area 0×10 is empty"},
        {{0, 0, 10, -1}, "the area 10×-1 is empty"},
        {{-1, 0, 10, 10}, "the area (-1, 0) 10×10 lies outside the screen of 1920×1080"},
        {{1911, 0, 10, 10}, "the area (1911, 0) 10×10 lies outside the screen of 1920×1080"},
        {{0, 1075, 10, 6}, "the area (0, 1075) 10×6 lies outside the screen of 1920×1080"},
        {{2147483600, 0, 100, 1}, "the area (2147483600, 0) 100×1 lies outside the screen of 1920×1080"},
    };
    ScreenImage image;
    for (const Case& c : cases) {
        auto done = capture->capture_into(c.area, image);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), c.error);
    }
    // The capture still works after refusals.
    EXPECT_TRUE(capture->capture_into({kLeft, kTop, 8, 8}, image));
    // Reuses the image that went through the refusals, so a refusal must not leave it unusable.
    EXPECT_TRUE(matches_texture(image, kLeft, kTop));
}

INSTANTIATE_TEST_SUITE_P(Transports, X11ScreenCaptureTest,
                         ::testing::Values(CaptureTransport::SharedMemory, CaptureTransport::GetImage),
                         [](const auto& info) {
                             // The returned text becomes the suffix of the test names, which must
                             // be unique and made of letters and digits.
                             return info.param == CaptureTransport::SharedMemory ? "SharedMemory" : "GetImage";
                         });

}  // namespace
}  // namespace velto::platform::linux::x11
