// The selection overlays on a real X server, driven with XTest as a user would: a drag gives
// the rectangle and the screen's pixels under it, a click the point, Escape and the time-out
// their texts, and once a call has answered nothing of it holds the pointer or the keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/linux/x11/x11_selection.hpp"
#include "private_desktop.hpp"
#include "vision/selection/selection.hpp"
#include "vision/selection/tests/decode.hpp"
// Xlib last: its macros (KeyPress, None) clash with the program's names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "painted_window.hpp"

namespace velto::vision::selection {
namespace {

using namespace std::chrono_literals;

constexpr int kLeft = 200, kTop = 150, kWidth = 400, kHeight = 300;

// A second client: the user's hand on the mouse and the keyboard, and a program that wants
// the pointer for itself.
class User {
public:
    User() : display_(XOpenDisplay(nullptr)) {}
    ~User() { XCloseDisplay(display_); }
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // Waits until someone else holds both the pointer and the keyboard (the overlay is up).
    bool wait_for_overlay() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!can_grab_pointer() && !can_grab_keyboard()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // Takes the pointer and gives it back at once: true when nobody else held it.
    bool can_grab_pointer() {
        const int result = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask, GrabModeAsync,
                                        GrabModeAsync, 0, 0, CurrentTime);
        if (result == GrabSuccess) XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
        return result == GrabSuccess;
    }
    bool can_grab_keyboard() {
        const int result =
            XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (result == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
        XSync(display_, False);
        return result == GrabSuccess;
    }

    void move(int x, int y) { XTestFakeMotionEvent(display_, -1, x, y, 0); }
    void button(unsigned number, bool down) { XTestFakeButtonEvent(display_, number, down ? True : False, 0); }
    void drag(int x1, int y1, int x2, int y2) {
        move(x1, y1);
        button(1, true);
        move((x1 + x2) / 2, (y1 + y2) / 2);
        move(x2, y2);
        button(1, false);
        XSync(display_, False);
    }
    void click(unsigned number, int x, int y) {
        move(x, y);
        button(number, true);
        button(number, false);
        XSync(display_, False);
    }
    void escape() {
        const KeyCode code = XKeysymToKeycode(display_, XK_Escape);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        XSync(display_, False);
    }

private:
    ::Display* display_;
};

class SelectionOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        desktop_ = new velto::test::PrivateDesktop("1920x1080x24");
        platform::linux::x11::init_threads();
        platform::linux::x11::install_error_handler();
        window_ = new velto::test::PaintedWindow(kLeft, kTop, kWidth, kHeight);
        auto opened = platform::linux::x11::X11ScreenCapture::open();
        ASSERT_TRUE(opened) << opened.error();
        capture_ = opened->release();
    }
    static void TearDownTestSuite() {
        delete capture_;
        delete window_;
        delete desktop_;
    }

    std::future<std::expected<AreaSelection, core::CommandError>> start_area(std::chrono::milliseconds timeout = 20s) {
        return std::async(std::launch::async,
                          [this, timeout] { return capture_area_with_selection(selection_.get(), source_, timeout); });
    }
    std::future<std::expected<SelectedPoint, core::CommandError>> start_point(std::chrono::milliseconds timeout = 20s) {
        return std::async(std::launch::async,
                          [this, timeout] { return capture_point_with_selection(selection_.get(), timeout); });
    }
    // After every answer: another program can take the pointer and the keyboard.
    void expect_nothing_grabbed() {
        EXPECT_TRUE(user_.can_grab_pointer());
        EXPECT_TRUE(user_.can_grab_keyboard());
    }

    static velto::test::PrivateDesktop* desktop_;
    static velto::test::PaintedWindow* window_;
    static platform::linux::x11::X11ScreenCapture* capture_;
    std::unique_ptr<platform::Selection> selection_ = platform::linux::x11::create_selection();
    screenshots::ScreenSource source_{capture_, platform::desktop_as_one_monitor(*capture_)};
    User user_;
};

velto::test::PrivateDesktop* SelectionOnX11::desktop_ = nullptr;
velto::test::PaintedWindow* SelectionOnX11::window_ = nullptr;
platform::linux::x11::X11ScreenCapture* SelectionOnX11::capture_ = nullptr;

TEST_F(SelectionOnX11, ADragGivesTheRectangleAndAnOpaquePngOfTheScreenUnderIt) {
    auto pending = start_area();
    ASSERT_TRUE(user_.wait_for_overlay());
    user_.click(3, 250, 250);  // a right click does nothing
    user_.drag(500, 400, 300, 300);
    auto area = pending.get();
    ASSERT_TRUE(area.has_value()) << area.error().message;
    EXPECT_EQ((std::vector<int>{area->x, area->y, area->width, area->height}), (std::vector<int>{300, 300, 200, 100}));

    const cv::Mat png = test::decode_data_url(area->data_url);
    ASSERT_FALSE(png.empty()) << area->data_url.substr(0, 40);
    ASSERT_EQ(png.cols, 200);
    ASSERT_EQ(png.rows, 100);
    for (int y = 0; y < png.rows; ++y)
        for (int x = 0; x < png.cols; ++x) {
            const auto want = velto::test::PaintedWindow::texture(300 + x - kLeft, 300 + y - kTop);
            const auto px = test::bgra_at(png, x, y);
            ASSERT_TRUE(px[0] == want[0] && px[1] == want[1] && px[2] == want[2] && px[3] == 255)
                << "pixel (" << x << ", " << y << ")";
        }
    expect_nothing_grabbed();
}

TEST_F(SelectionOnX11, AClickGivesThePoint) {
    auto pending = start_point();
    ASSERT_TRUE(user_.wait_for_overlay());
    user_.click(3, 50, 60);  // a right click does nothing
    user_.click(1, 1234, 567);
    auto point = pending.get();
    ASSERT_TRUE(point.has_value()) << point.error().message;
    EXPECT_EQ(point->x, 1234);
    EXPECT_EQ(point->y, 567);
    expect_nothing_grabbed();
}

TEST_F(SelectionOnX11, AClickWithoutDragIsTooSmallAndEscapeCancels) {
    {
        auto pending = start_area();
        ASSERT_TRUE(user_.wait_for_overlay());
        user_.click(1, 700, 700);
        EXPECT_EQ(pending.get().error(),
                  (core::CommandError{core::ErrorCategory::InvalidParameters, "Zone sélectionnée trop petite"}));
        expect_nothing_grabbed();
    }
    {
        auto pending = start_area();
        ASSERT_TRUE(user_.wait_for_overlay());
        user_.escape();
        EXPECT_EQ(pending.get().error(), (core::CommandError{core::ErrorCategory::Cancelled, "Sélection annulée"}));
        expect_nothing_grabbed();
    }
    {
        auto pending = start_point();
        ASSERT_TRUE(user_.wait_for_overlay());
        user_.escape();
        EXPECT_EQ(pending.get().error(), (core::CommandError{core::ErrorCategory::Cancelled, "Selection cancelled"}));
        expect_nothing_grabbed();
    }
}

// The time limit runs from the call, screen capture and window included: long enough for
// the overlay to be seen holding the input on a slow machine (a loaded one, under the
// sanitizers, takes over two seconds to show it) before it lets go.
TEST_F(SelectionOnX11, AnUntouchedOverlayTimesOutAndLetsGo) {
    {
        auto pending = start_area(5s);
        ASSERT_TRUE(user_.wait_for_overlay());
        EXPECT_EQ(pending.get().error(),
                  (core::CommandError{core::ErrorCategory::Timeout, "Timeout - aucune sélection effectuée"}));
        expect_nothing_grabbed();
    }
    {
        auto pending = start_point(5s);
        ASSERT_TRUE(user_.wait_for_overlay());
        EXPECT_EQ(pending.get().error(), (core::CommandError{core::ErrorCategory::Timeout, "Timeout - no point selected"}));
        expect_nothing_grabbed();
    }
}

}  // namespace
}  // namespace velto::vision::selection
