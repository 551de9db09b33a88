// The image click on a real X display: the screen is read with the X capture, the template
// is found on a painted window, and the window receives the press and the release at the
// match centre plus the offsets.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "private_desktop.hpp"
#include "vision/search/image_search.hpp"
// Xlib's macros (KeyPress, None…) come last.
#include "painted_window.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/linux/x11/xtest_pointer.hpp"

namespace velto::vision::search {
namespace {

using namespace std::chrono_literals;

constexpr int kLeft = 300, kTop = 200;

// Pads inside the loop: a missing second or third byte counts as zero bits and its symbol becomes
// "=". The bytes "AB" give v = 0x414200, whose six-bit groups 16, 20 and 8 are Q, U and I, and the
// last place is filled up, so the result is "QUI=".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = bytes[i] << 16;
        if (i + 1 < bytes.size()) v |= bytes[i + 1] << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

// The next event of `type` on the painted window's connection, within the deadline.
std::optional<XEvent> next_event(::Display* display, int type, std::chrono::steady_clock::time_point deadline) {
    // Events of other types are taken off the queue and dropped, so waits must follow the order in
    // which the events arrive.
    while (std::chrono::steady_clock::now() < deadline) {
        // Xlib's own queue is emptied before the socket is polled, since an event already read
        // into it would no longer make the socket readable.
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == type) return e;
        }
        // The wait is cut into slices of 50 ms so that the deadline is looked at again even when
        // nothing arrives.
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, 50);
    }
    return std::nullopt;
}

TEST(ImageClickOnX, ThePaintedWindowReceivesThePressAtTheCentrePlusTheOffsets) {
    test::PrivateDesktop desktop("1920x1080x24");
    platform::linux::x11::init_threads();
    platform::linux::x11::install_error_handler();
    test::PaintedWindow window(kLeft, kTop, 200, 120);
    // Without this mask the server would not report button events to this connection, and both
    // waits below would run out.
    XSelectInput(window.display(), window.window(), ButtonPressMask | ButtonReleaseMask);
    // Xlib buffers requests; the round trip makes sure the server has the mask before the click is
    // made.
    XSync(window.display(), False);

    // The template: 40 × 30 pixels of the window's texture from its (50, 30).
    cv::Mat templ(30, 40, CV_8UC3);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const auto bgr = test::PaintedWindow::texture(50 + x, 30 + y);
            // at() takes the row first, hence (y, x), while texture() takes x first.
            templ.at<cv::Vec3b>(y, x) = cv::Vec3b(bgr[0], bgr[1], bgr[2]);
        }
    std::vector<std::uint8_t> png;
    cv::imencode(".png", templ, png);

    auto capture = platform::linux::x11::X11ScreenCapture::open();
    ASSERT_TRUE(capture.has_value()) << capture.error();
    auto pointer = platform::linux::x11::XTestPointer::open();
    ASSERT_TRUE(pointer.has_value()) << pointer.error();
    // Screen keeps a bare pointer, so `capture` has to outlive it.
    const Screen screen{capture->get(), platform::desktop_as_one_monitor(**capture)};

    ImageRecognitionParameters p;
    p.template_image_data = "data:image/png;base64," + base64(png);
    p.confidence_threshold = 0.8f;
    p.match_method = "exact";
    p.recognition_mode = "auto";
    p.image_source = "file";
    p.x = 4;
    p.y = -2;
    const std::filesystem::path debug = desktop.folder("run") / "velto_debug";
    auto clicked = execute_image_recognition_click(p, screen, input::mouse::Hands{pointer->get(), nullptr, nullptr}, debug);
    ASSERT_TRUE(clicked.has_value()) << clicked.error().to_string();
    // Centre (300 + 50 + 20, 200 + 30 + 15), plus (4, −2).
    EXPECT_EQ(clicked->message, "Image found and clicked at (374, 243) with confidence 1.000");

    // One deadline serves both waits: press and release together have five seconds.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The press is awaited first because a wait for the release would discard it.
    const auto press = next_event(window.display(), ButtonPress, deadline);
    ASSERT_TRUE(press.has_value()) << "no press reached the window";
    EXPECT_EQ(press->xbutton.button, 1u);
    // Root coordinates count from the screen's corner, not the window's, so they compare directly
    // with the position in the message.
    EXPECT_EQ(press->xbutton.x_root, 374);
    EXPECT_EQ(press->xbutton.y_root, 243);
    const auto release = next_event(window.display(), ButtonRelease, deadline);
    ASSERT_TRUE(release.has_value()) << "the press was not released";
    EXPECT_EQ(release->xbutton.x_root, 374);
}

}  // namespace
}  // namespace velto::vision::search
