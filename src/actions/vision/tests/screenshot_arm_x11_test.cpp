// The screenshot action on a real X server: the image it leaves on the clipboard is what
// another program gets when it asks for image/png.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <opencv2/imgcodecs.hpp>
#include <optional>

#include "actions/vision/vision_arms.hpp"
#include "engine/action.hpp"
#include "engine/catalogue.hpp"
#include "engine/context.hpp"
#include "platform/linux/x11/process.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/platform.hpp"
#include "private_desktop.hpp"
// Xlib last: its macros (KeyPress, None) clash with the program's names.
#include "painted_window.hpp"

namespace velto::actions::vision {
namespace {

// Place and size of the painted window on the private desktop; the area test takes its coordinates
// relative to these.
constexpr int kLeft = 100, kTop = 200, kWidth = 640, kHeight = 360;

// Another X client: asks the CLIPBOARD's owner to convert it to `target` and waits (with
// a deadline) for the answer.
std::optional<std::string> read_clipboard(const char* target_name) {
    ::Display* d = XOpenDisplay(nullptr);
    // A connection of its own makes this a separate client to the server, as another program would
    // be.
    if (d == nullptr) return std::nullopt;
    // The window is never mapped; it serves as the requestor that receives the answer and holds
    // the property with the data.
    const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const ::Atom clipboard = XInternAtom(d, "CLIPBOARD", False), target = XInternAtom(d, target_name, False),
                 into = XInternAtom(d, "READ_BACK", False);
    // The owner stores the converted data in `into` on this window and then sends SelectionNotify,
    // so the property must not be read before that event.
    XConvertSelection(d, clipboard, target, into, w, CurrentTime);
    XFlush(d);
    std::optional<std::string> bytes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        // This check does not block, unlike XNextEvent, so an owner that never answers can't hang
        // the test beyond the five seconds.
        if (XCheckTypedWindowEvent(d, w, SelectionNotify, &event)) {
            // A property of zero means that the owner refused the target; bytes then stays empty
            // and the caller gets nullopt.
            if (event.xselection.property != 0) {
                ::Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                // The length is counted in 32-bit units, and this limit asks for the whole
                // property in one call. True deletes it once it has been read to the end.
                if (XGetWindowProperty(d, w, into, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count, &after,
                                       &data) == Success &&
                    data != nullptr) {
                    // Xlib returns format 32 data as an array of long, whatever the size of long.
                    // On 64-bit Linux three atoms take 24 bytes, not 12.
                    const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
                    bytes = std::string(reinterpret_cast<const char*>(data), count * unit);
                    XFree(data);
                }
            }
            // Also leaves the loop after a refusal, so a target that isn't offered costs no
            // five-second wait.
            break;
        }
        ::poll(nullptr, 0, 5);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return bytes;
}

class ScreenshotArmOnX11 : public ::testing::Test {
protected:
    // The desktop comes first because the window is painted on it, and the thread and
    // error-handler setup comes before the window opens its connection.
    static void SetUpTestSuite() {
        desktop_ = new velto::test::PrivateDesktop("1920x1080x24");
        platform::linux::x11::init_threads();
        platform::linux::x11::install_error_handler();
        window_ = new velto::test::PaintedWindow(kLeft, kTop, kWidth, kHeight);
    }
    // Reverse order of creation: the window still needs the server while it closes.
    static void TearDownTestSuite() {
        delete window_;
        delete desktop_;
    }
    // Runs for each test, so each has its own capture and clipboard connections on the shared
    // desktop. Fatal assertions can't be used in a constructor, hence EXPECT with an if before
    // each value is taken.
    ScreenshotArmOnX11() {
        auto capture = platform::linux::x11::X11ScreenCapture::open();
        EXPECT_TRUE(capture) << capture.error();
        if (capture) platform_.screen_capture = std::move(*capture);
        auto clipboard = platform::linux::x11::X11Clipboard::open();
        EXPECT_TRUE(clipboard) << clipboard.error();
        if (clipboard) platform_.clipboard = std::move(*clipboard);
        attach_vision_arms(catalogue_);
    }

    // Goes through the catalogue as a real run does; the parameters need no action type, since it
    // is set here.
    engine::ActionResult run(nlohmann::json parameters) {
        engine::RunContext context{.catalogue = catalogue_, .platform = &platform_};
        engine::MacroAction action;
        action.id = "s";
        action.action_type = "screenshot_category";
        action.parameters = std::move(parameters);
        return catalogue_.dispatch(action, context);
    }

    static velto::test::PrivateDesktop* desktop_;
    static velto::test::PaintedWindow* window_;
    platform::Platform platform_;
    engine::Catalogue catalogue_;
};
velto::test::PrivateDesktop* ScreenshotArmOnX11::desktop_ = nullptr;
velto::test::PaintedWindow* ScreenshotArmOnX11::window_ = nullptr;

// The area starts 10 right of and 20 below the window's corner and measures 300 by 50, so it lies
// wholly inside the painted 640 by 360.
TEST_F(ScreenshotArmOnX11, AnotherProgramPastesTheAreaAsAPng) {
    auto result = run({{"capture_type", "area"}, {"x", kLeft + 10}, {"y", kTop + 20}, {"width", 300}, {"height", 50}});
    ASSERT_TRUE(result) << result.error().to_string();

    auto targets = read_clipboard("TARGETS");
    ASSERT_TRUE(targets);
    ::Display* d = window_->display();
    // Atoms belong to the server, so the number is the same on this connection as on the
    // clipboard's and the reader's.
    const ::Atom png_atom = XInternAtom(d, "image/png", False);
    const auto* atoms = reinterpret_cast<const long*>(targets->data());
    bool offered = false;
    // TARGETS is a list of atoms in long-sized elements, as read_clipboard returned it, so the
    // byte count is divided by sizeof(long).
    for (std::size_t i = 0; i < targets->size() / sizeof(long); ++i) offered |= static_cast<::Atom>(atoms[i]) == png_atom;
    EXPECT_TRUE(offered);

    auto png = read_clipboard("image/png");
    ASSERT_TRUE(png);
    const cv::Mat image = cv::imdecode(std::vector<std::uint8_t>(png->begin(), png->end()), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(image.cols, 300);
    ASSERT_EQ(image.rows, 50);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            // Image pixel (0, 0) is the window's (10, 20), so the texture is looked up with that
            // shift.
            const auto want = velto::test::PaintedWindow::texture(x + 10, y + 20);
            // The step is the channel count, since the decoded PNG may have three channels or
            // four.
            const std::uint8_t* p = image.ptr<std::uint8_t>(y) + x * image.channels();
            ASSERT_TRUE(p[0] == want[0] && p[1] == want[1] && p[2] == want[2]) << x << "," << y;
            if (image.channels() == 4) {
                ASSERT_EQ(p[3], 255);
            }
        }
    // An image is no text: a paste of text finds none, here or in another program.
    EXPECT_FALSE(read_clipboard("UTF8_STRING"));
    // Asks the owner's own side as well, where the absence of text is an error with its own
    // message.
    auto text = platform_.clipboard->text();
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), "the clipboard holds no text");
}

// The reader takes the answer as a single property and follows no transfer in pieces, so the
// decoded size is right only when the whole PNG arrives at once.
TEST_F(ScreenshotArmOnX11, TheWholeScreenFitsOnTheClipboard) {
    auto result = run({{"capture_type", "full"}});
    ASSERT_TRUE(result) << result.error().to_string();
    auto png = read_clipboard("image/png");
    ASSERT_TRUE(png);
    const cv::Mat image = cv::imdecode(std::vector<std::uint8_t>(png->begin(), png->end()), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(image.cols, 1920);
    EXPECT_EQ(image.rows, 1080);
}

// The area runs from x = 1900 to 2000 on a screen 1920 wide. It is refused as a whole, not trimmed
// to the 20 columns that would fit.
TEST_F(ScreenshotArmOnX11, AnAreaOffTheScreenLeavesTheClipboardAsItWas) {
    ASSERT_TRUE(platform_.clipboard->set_text("kept"));
    auto result = run({{"capture_type", "area"}, {"x", 1900}, {"y", 0}, {"width", 100}, {"height", 10}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(),
              "System Error: Screen capture system error: Failed to capture area: System Error: Failed to initialize "
              "input system: X11 area screenshot failed: the area (1900, 0) 100×10 lies outside the screen of 1920×1080");
    // Comparing with an optional also fails cleanly when no text comes back. The text is read
    // through a second client, so it proves that the clipboard is still owned and served after the
    // failed capture.
    EXPECT_EQ(read_clipboard("UTF8_STRING"), std::optional<std::string>("kept"));
}

}  // namespace
}  // namespace velto::actions::vision
