// capture_screen_area and the screenshot files against a real X server: what the server
// shows is what the PNG holds, pixel for pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "png_reading.hpp"
#include "private_desktop.hpp"
#include "temp_dir.hpp"
#include "vision/capture/capture_commands.hpp"
// Xlib last: its macros (KeyPress, None) clash with the program's names.
#include "painted_window.hpp"

namespace velto::vision::capture {
namespace {

// The painted window's place on the 1920 by 1080 screen. It ends before x 740 and y 560, so it is
// wholly visible, and a requested area must stay inside these bounds to be compared with the
// texture.
constexpr int kLeft = 100, kTop = 200, kWidth = 640, kHeight = 360;

// Every pixel of the decoded image, taken at screen (left, top), is the painted texture.
::testing::AssertionResult shows_window_at(const cv::Mat& image, int left, int top) {
    if (image.empty()) return ::testing::AssertionFailure() << "no image";
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            // The texture counts from the window's corner, so the window's origin is subtracted:
            // screen pixel (133, 207) is texture pixel (33, 7).
            const auto want = velto::test::PaintedWindow::texture(left + x - kLeft, top + y - kTop);
            const std::uint8_t* p = image.ptr<std::uint8_t>(y) + x * image.channels();
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || (image.channels() == 4 && p[3] != 255))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
        }
    return ::testing::AssertionSuccess();
}

// The X server, the window and the open capture are made once and shared by the suite's tests
// through static pointers; the temporary directory and the source are made anew for each test.
class CaptureOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The desktop comes first, because the window and the capture both need its display to
        // connect to.
        desktop_ = new velto::test::PrivateDesktop("1920x1080x24");
        platform::linux::x11::init_threads();
        platform::linux::x11::install_error_handler();
        window_ = new velto::test::PaintedWindow(kLeft, kTop, kWidth, kHeight);
        auto opened = platform::linux::x11::X11ScreenCapture::open();
        ASSERT_TRUE(opened) << opened.error();
        // Takes the object out of its smart pointer; from here the static pointer owns it until
        // TearDownTestSuite deletes it.
        capture_ = opened->release();
    }
    // Deletes in the reverse order of creation, so the capture and the window are gone before the
    // server they use.
    static void TearDownTestSuite() {
        delete capture_;
        delete window_;
        delete desktop_;
    }
    // Points TMPDIR at this test's own directory. `temp_` is a member, so it exists before this
    // body runs and outlives the destructor's body, which unsets the variable again.
    CaptureOnX11() {
        ::setenv("TMPDIR", temp_.path().c_str(), 1);
        source_.capture = capture_;
        source_.monitors = platform::desktop_as_one_monitor(*capture_);
    }
    ~CaptureOnX11() override { ::unsetenv("TMPDIR"); }

    static velto::test::PrivateDesktop* desktop_;
    static velto::test::PaintedWindow* window_;
    static platform::linux::x11::X11ScreenCapture* capture_;
    velto::test::TempDir temp_;
    screenshots::ScreenSource source_;
};
velto::test::PrivateDesktop* CaptureOnX11::desktop_ = nullptr;
velto::test::PaintedWindow* CaptureOnX11::window_ = nullptr;
platform::linux::x11::X11ScreenCapture* CaptureOnX11::capture_ = nullptr;

TEST_F(CaptureOnX11, AnAreaDecodesToTheExactPixelsOnTheScreen) {
    // The whole window, an inner part with odd sizes, and the window's last pixel at (739, 559).
    // At a width of 101 a row of three-byte pixels takes 303 bytes, no multiple of four, so a
    // mistake in row padding would shift the picture.
    const ScreenCaptureParameters areas[] = {
        {"area", kLeft, kTop, kWidth, kHeight},
        {"area", kLeft + 33, kTop + 7, 101, 59},
        {"area", kLeft + kWidth - 1, kTop + kHeight - 1, 1, 1},
    };
    for (const auto& p : areas) {
        SCOPED_TRACE(testing::Message() << *p.x << "," << *p.y);
        auto result = capture_screen_area(p, source_);
        ASSERT_TRUE(result) << result.error().to_string();
        EXPECT_EQ(result->data_url.rfind("data:image/png;base64,", 0), 0u);
        const cv::Mat image = test::decode_data_url(result->data_url);
        ASSERT_EQ(image.cols, *p.width);
        ASSERT_EQ(image.rows, *p.height);
        EXPECT_TRUE(shows_window_at(image, *p.x, *p.y));
    }
}

TEST_F(CaptureOnX11, AFullCaptureIsTheWholeScreenWithTheWindowInPlace) {
    auto result = capture_screen_area({"full", {}, {}, {}, {}}, source_);
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(result->width, 1920);
    EXPECT_EQ(result->height, 1080);
    const cv::Mat image = test::decode_data_url(result->data_url);
    ASSERT_EQ(image.cols, 1920);
    ASSERT_EQ(image.rows, 1080);
    // Only the window's rectangle is compared; the test paints nothing elsewhere on the screen.
    EXPECT_TRUE(shows_window_at(image(cv::Rect(kLeft, kTop, kWidth, kHeight)).clone(), kLeft, kTop));
}

// A crop over the screen's right edge is cut there, and reports what was asked.
TEST_F(CaptureOnX11, ACropOverTheEdgeIsCutAtTheEdge) {
    // The request would end at 1870 + 100 = 1970, so 1920 - 1870 = 50 columns remain. The area
    // lies right of the painted window, so only sizes are checked.
    auto result = capture_screen_area({"area", 1870, 10, 100, 100}, source_);
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(result->width, 100);
    const cv::Mat image = test::decode_data_url(result->data_url);
    EXPECT_EQ(image.cols, 50);
    EXPECT_EQ(image.rows, 100);
}

// A rectangle at (100, 200) of 300 by 50 gives a 300 by 50 PNG whose pixel (0, 0) is the
// screen's (100, 200), in a private file that the caller removes.
TEST_F(CaptureOnX11, AnAreaScreenshotFileHoldsThatRectangle) {
    auto path = screenshots::area_capture(source_, 100, 200, 300, 50);
    ASSERT_TRUE(path) << path.error().to_string();
    EXPECT_EQ(path->filename().string().rfind("velto_area_OCR_", 0), 0u);
    const cv::Mat image = cv::imread(path->string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(image.cols, 300);
    ASSERT_EQ(image.rows, 50);
    // The rectangle starts at the window's corner and is smaller than the window, so every pixel
    // has a known texture value.
    EXPECT_TRUE(shows_window_at(image, 100, 200));
    std::filesystem::remove(*path);
}

}  // namespace
}  // namespace velto::vision::capture
