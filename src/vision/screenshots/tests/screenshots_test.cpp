/*
 * These tests run the screenshot operations against a fake screen with a known pixel pattern, and
 * the PNG encoder and picture decoder against images built in memory. The Screenshots fixture
 * points TMPDIR at a directory of its own and joins the fake capture to a monitor list that a test
 * may change, so files, pixels and error texts can be checked without a display. The Png and
 * PictureDecode tests need no fixture: they encode, decode and compare pixel by pixel, with OpenCV
 * as the independent second opinion.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <tuple>

#include "platform/fake/fake_screen_capture.hpp"
#include "temp_dir.hpp"
#include "vision/screenshots/picture_decode.hpp"
#include "vision/screenshots/png.hpp"
#include "vision/screenshots/screenshots.hpp"

namespace velto::vision::screenshots {
namespace {

namespace fs = std::filesystem;
using platform::Monitor;
using platform::ScreenRect;
using platform::fake::FakeScreenCapture;

// The default fake desktop split in two monitors side by side, the primary on the right,
// as a layout a second screen plugged in on the left gives.
struct Screenshots : ::testing::Test {
    // TMPDIR has to be set before the first capture, because the private folder is looked up below
    // it.
    Screenshots() {
        ::setenv("TMPDIR", temp.path().c_str(), 1);
        source.capture = &screen;
        // The list is read from the member at each call, so a test that changes `monitors` after
        // construction changes what the next capture sees.
        source.monitors = [this]() -> std::expected<std::vector<Monitor>, std::string> { return monitors; };
    }
    // TMPDIR belongs to the whole process, so it is taken away for the tests that follow. The
    // destructor's body runs before the members are destroyed, so the variable is gone before
    // `temp` is.
    ~Screenshots() override { ::unsetenv("TMPDIR"); }

    // Builds the expected folder apart from the code under test: for user id 1000 it is velto-1000
    // inside the temporary directory.
    fs::path private_folder() const { return temp / ("velto-" + std::to_string(::getuid())); }

    test::TempDir temp;
    FakeScreenCapture screen;
    // Columns 0 to 799 are on the left monitor and 800 to 1919 on the right, 1920×1080 in all. The
    // primary is second in the list, so code that simply took the first monitor would fail the
    // primary case.
    std::vector<Monitor> monitors{{{0, 0, 800, 1080}, false}, {{800, 0, 1120, 1080}, true}};
    ScreenSource source;
};

// IMREAD_UNCHANGED keeps an alpha channel if the file has one; the default mode would drop it, and
// shows_screen_at could not check it.
cv::Mat read_png(const fs::path& path) { return cv::imread(path.string(), cv::IMREAD_UNCHANGED); }

// Checks every pixel of a decoded capture against the fake's pattern, as B, G, R (and an
// alpha of 255 if there is one).
::testing::AssertionResult shows_screen_at(const cv::Mat& image, int left, int top) {
    // An image that failed to load has no rows, so without this test the loops would compare
    // nothing and report success.
    if (image.empty()) return ::testing::AssertionFailure() << "no image";
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            // `left` and `top` are the desktop position of the image's first pixel: for the area
            // at (100, 200), image pixel (5, 1) must show the pattern at (105, 201).
            const auto want = FakeScreenCapture::pattern_at(left + x, top + y);
            const std::uint8_t* p = image.ptr<std::uint8_t>(y) + x * image.channels();
            if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || (image.channels() == 4 && p[3] != 255))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
        }
    return ::testing::AssertionSuccess();
}

// The name is checked exactly with fixed times, then with the real clock, where the stamp can only
// be bracketed. The bounds are inclusive because all three clock readings may fall in the same
// millisecond.
TEST_F(Screenshots, AFileIsNamedByItsPrefixAndTheMillisecondItWasNamedIn) {
    EXPECT_EQ(screenshot_path_in("/t", kAreaPrefix, 1700000000123), fs::path("/t/velto_area_OCR_1700000000123.png"));
    EXPECT_EQ(screenshot_path_in("/t", kPrimaryPrefix, 5), fs::path("/t/velto_primary_OCR_5.png"));
    EXPECT_EQ(screenshot_path_in("/t", kVirtualPrefix, 0), fs::path("/t/velto_virtual_OCR_0.png"));

    using namespace std::chrono;
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    auto path = generate_screenshot_path(kPrimaryPrefix);
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    ASSERT_TRUE(path) << path.error().to_string();
    EXPECT_EQ(path->parent_path(), private_folder());
    std::smatch m;
    // The match results point into this string, so it must be a named variable that outlives `m`.
    const std::string name = path->filename().string();
    ASSERT_TRUE(std::regex_match(name, m, std::regex("velto_primary_OCR_([0-9]+)\\.png")));
    const long long ms = std::stoll(m[1]);
    EXPECT_GE(ms, before);
    EXPECT_LE(ms, after);
}

// Each capture writes a PNG of exactly its region into the private folder, mode 0600 in a
// 0700 folder, and the pixels are the screen's.
TEST_F(Screenshots, EachCaptureWritesItsRegionAsAPrivatePng) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the source comes in as an argument; the area
        // case's lambda captures nothing and so converts to one.
        std::expected<fs::path, core::AppError> (*take)(const ScreenSource&);
        ScreenRect region;
        std::string_view prefix;
    } cases[] = {
        {"area", [](const ScreenSource& s) { return area_capture(s, 100, 200, 300, 50); }, {100, 200, 300, 50}, kAreaPrefix},
        {"primary", &primary_screen, {800, 0, 1120, 1080}, kPrimaryPrefix},
        {"virtual", &virtual_desktop, {0, 0, 1920, 1080}, kVirtualPrefix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto path = c.take(source);
        ASSERT_TRUE(path) << path.error().to_string();
        EXPECT_EQ(path->parent_path(), private_folder());
        // rfind with position 0 can only match at the start, so a result of 0 means that the name
        // begins with the prefix.
        EXPECT_EQ(path->filename().string().rfind(std::string(c.prefix) + "_OCR_", 0), 0u) << *path;
        struct stat file {
        }, folder{};
        ASSERT_EQ(::stat(path->c_str(), &file), 0);
        ASSERT_EQ(::stat(private_folder().c_str(), &folder), 0);
        // st_mode also holds the file type, so only the permission bits are compared.
        EXPECT_EQ(file.st_mode & 0777, 0600u);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        const cv::Mat image = read_png(*path);
        ASSERT_EQ(image.cols, c.region.width);
        ASSERT_EQ(image.rows, c.region.height);
        EXPECT_TRUE(shows_screen_at(image, c.region.x, c.region.y));
        // The fake must have been asked for exactly this rectangle, which rules out reading the
        // whole desktop and cropping it afterwards.
        EXPECT_EQ(screen.captures().back(), c.region);
        fs::remove(*path);
    }
}

// With both flags false the left monitor is expected because it comes first in the list.
TEST_F(Screenshots, TheFirstMonitorStandsInWhenNoneIsMarkedPrimary) {
    monitors = {{{0, 0, 800, 1080}, false}, {{800, 0, 1120, 1080}, false}};
    auto monitor = primary_monitor(source);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->bounds, (ScreenRect{0, 0, 800, 1080}));
}

// The cases share one fixture and their arrangements are not undone, so their order matters: the
// area cases need the working screen and come first. By the last case the monitor list is already
// empty, yet the error must name the missing capture, so that is what has to be noticed first.
TEST_F(Screenshots, AFailedCaptureNamesWhatFailedAndLeavesNoFile) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::expected<fs::path, core::AppError>()> take;
        std::string error;
    } cases[] = {
        {"area off the screen", [] {}, [&] { return area_capture(source, 1900, 0, 30, 10); },
         "System Error: Failed to initialize input system: X11 area screenshot failed: the area (1900, 0) 30×10 lies "
         "outside the screen of 1920×1080"},
        {"empty area", [] {}, [&] { return area_capture(source, 0, 0, 0, 10); },
         "System Error: Failed to initialize input system: X11 area screenshot failed: the area 0×10 is empty"},
        {"display gone", [&] { screen.fail_with("the connection to the X display was lost"); },
         [&] { return primary_screen(source); },
         "System Error: Failed to initialize input system: X11 primary screenshot failed: the connection to the X "
         "display was lost"},
        {"no monitor", [&] { monitors.clear(); }, [&] { return virtual_desktop(source); },
         "System Error: Failed to initialize input system: X11 virtual desktop screenshot failed: the desktop has no "
         "monitor"},
        {"no capture", [&] { source.capture = nullptr; }, [&] { return primary_screen(source); },
         "System Error: Failed to initialize input system: Failed to execute X11 screen capture: the screen cannot be "
         "read on this display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        auto path = c.take();
        ASSERT_FALSE(path);
        EXPECT_EQ(path.error().to_string(), c.error);
        // A failure may come before the private folder is made, so a missing folder is as good as
        // an empty one.
        if (fs::exists(private_folder())) {
            EXPECT_TRUE(fs::is_empty(private_folder()));
        }
    }
}

// Both kinds of bad file give the same error. The good file holds the single letter x, so
// existence and size are what counts, not whether the content is a PNG.
TEST_F(Screenshots, AMissingOrEmptyFileIsNotAScreenshot) {
    const fs::path empty = temp / "empty.png";
    std::ofstream(empty).close();
    for (const fs::path& path : {empty, temp / "missing.png"}) {
        auto valid = validate_screenshot_created(path);
        ASSERT_FALSE(valid);
        EXPECT_EQ(valid.error().to_string(),
                  "System Error: Failed to initialize input system: Screenshot not created or empty: " + path.string());
    }
    std::ofstream(temp / "full.png") << "x";
    EXPECT_TRUE(validate_screenshot_created(temp / "full.png"));
}

// A screenshot comes out opaque even when the pixels handed in carry alpha 0, as the
// padding byte of a 24-bit X visual does.
TEST(Png, AnEncodedImageIsOpaqueWhateverItsAlphaBytes) {
    platform::ScreenImage image;
    image.width = 3;
    image.height = 2;
    image.stride = 3 * 4 + 4;  // rows with padding of their own
    // Each row takes 16 bytes, 12 of pixels and 4 of padding, so an encoder that ignored the
    // stride would read the second row from the wrong place.
    image.pixels.assign(image.stride * 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(10 * x);
            p[1] = static_cast<std::uint8_t>(100 + y);
            p[2] = 200;
            p[3] = 0;
        }
    auto png = encode_png(image);
    ASSERT_TRUE(png) << png.error();
    const std::vector<std::uint8_t> bytes(png->begin(), png->end());
    const cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(decoded.cols, 3);
    ASSERT_EQ(decoded.rows, 2);
    // The encoder may leave alpha out or write it; if it is written, it must be 255 although 0
    // went in.
    ASSERT_TRUE(decoded.channels() == 3 || decoded.channels() == 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* p = decoded.ptr<std::uint8_t>(y) + x * decoded.channels();
            EXPECT_EQ(p[0], 10 * x);
            EXPECT_EQ(p[1], 100 + y);
            EXPECT_EQ(p[2], 200);
            if (decoded.channels() == 4) {
                EXPECT_EQ(p[3], 255);
            }
        }
}

// Every pixel comes back from a decoder as it went in, whatever the layout, the row padding
// and the number of bands the rows are compressed in; textured and flat parts alike.
TEST(Png, ADecodedImageGivesBackEveryPixel) {
    struct Case {
        int width, height;
        platform::PixelLayout layout;
        std::size_t padding;
    };
    const Case cases[] = {
        {1, 1, platform::PixelLayout::Bgra, 0},       {7, 3, platform::PixelLayout::Bgr, 3},
        {301, 517, platform::PixelLayout::Bgra, 8},   {640, 129, platform::PixelLayout::Bgr, 0},
        {1920, 1080, platform::PixelLayout::Bgra, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        platform::ScreenImage image;
        image.width = c.width;
        image.height = c.height;
        image.layout = c.layout;
        const int channels = image.channels();
        image.stride = static_cast<std::size_t>(c.width) * channels + c.padding;
        // The padding keeps the value 0x5a, so padding taken for pixels shows up as wrong colours.
        image.pixels.assign(image.stride * c.height, 0x5a);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                std::uint8_t* p = image.row(y) + channels * x;
                // Columns right of the middle have one colour and the others a texture: at width
                // 7, columns 4 to 6 are flat. A width of 1 has only texture.
                const bool flat = x > c.width / 2;
                p[0] = flat ? 30 : static_cast<std::uint8_t>(x * 7 + y);
                // The unsigned factors make the products wrap, which is defined, where int
                // products this large would overflow.
                p[1] = flat ? 60 : static_cast<std::uint8_t>((x * 2654435761u ^ y * 40503u) >> 13);
                p[2] = flat ? 90 : static_cast<std::uint8_t>(y * 5 + (x >> 3));
                if (channels == 4) p[3] = static_cast<std::uint8_t>(x);
            }
        auto png = encode_png(image);
        ASSERT_TRUE(png) << png.error();
        const std::vector<std::uint8_t> bytes(png->begin(), png->end());
        const cv::Mat decoded = cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
        ASSERT_EQ(decoded.cols, c.width);
        ASSERT_EQ(decoded.rows, c.height);
        // Three channels are required for Bgra input too, although its alpha bytes vary with x:
        // alpha is left out of the file.
        ASSERT_EQ(decoded.channels(), 3);
        // Mismatches are counted and checked once, since the largest case has over two million
        // pixels and a check on each could flood the output.
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* want = image.row(y) + channels * x;
                const std::uint8_t* got = decoded.ptr<std::uint8_t>(y) + 3 * x;
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Templates arrive as PNG, JPEG or BMP bytes, some with alpha: each decodes to the BGR
// pixels it holds (JPEG within its loss), alpha dropped rather than blended.
TEST(PictureDecode, EachFormatGivesItsBgrPixels) {
    // At 53×37 the largest values are 52 * 4 = 208, 36 * 6 = 216 and 52 * 3 = 156, so no byte
    // wraps and the picture is a smooth gradient.
    cv::Mat bgra(37, 53, CV_8UC4);
    for (int y = 0; y < bgra.rows; ++y)
        for (int x = 0; x < bgra.cols; ++x)
            bgra.at<cv::Vec4b>(y, x) = {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 6), 128,
                                        static_cast<std::uint8_t>(x * 3)};
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        int tolerance;
    };
    std::vector<Case> cases;
    auto ours = encode_png(bgr.data, bgr.cols, bgr.rows, bgr.step[0], platform::PixelLayout::Bgr);
    ASSERT_TRUE(ours) << ours.error();
    cases.push_back({"our PNG", std::vector<std::uint8_t>(ours->begin(), ours->end()), 0});
    // Only the PNG gets the image with alpha. Its column 0 has alpha 0, so blending would change
    // those colours, while tolerance 0 demands them unchanged.
    for (auto [ext, source, tolerance] : {std::tuple{".png", &bgra, 0}, {".bmp", &bgr, 0}, {".jpg", &bgr, 24}}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(cv::imencode(ext, *source, bytes));
        cases.push_back({ext, bytes, tolerance});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = decode_picture(c.bytes);
        ASSERT_TRUE(picture) << picture.error();
        ASSERT_EQ(picture->width, bgr.cols);
        ASSERT_EQ(picture->height, bgr.rows);
        int worst = 0;
        for (int y = 0; y < bgr.rows; ++y)
            for (int x = 0; x < bgr.cols; ++x)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(picture->pixels[(static_cast<std::size_t>(y) * bgr.cols + x) * 3 + k] -
                                                     bgr.at<cv::Vec3b>(y, x)[k]));
        EXPECT_LE(worst, c.tolerance);
    }
}

// Empty input and plain text must both fail with some message; its wording is left open.
TEST(PictureDecode, BytesThatAreNoPictureSayWhy) {
    const std::string text = "not a picture at all";
    for (std::span<const std::uint8_t> bytes :
         {std::span<const std::uint8_t>(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())}) {
        auto picture = decode_picture(bytes);
        ASSERT_FALSE(picture);
        EXPECT_FALSE(picture.error().empty());
    }
}

TEST(Png, AnEmptyOrShortImageIsRefused) {
    platform::ScreenImage empty;
    auto none = encode_png(empty);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "the image is empty (0×0)");
    platform::ScreenImage short_one;
    short_one.width = 4;
    short_one.height = 4;
    short_one.stride = 16;
    // Four rows of 16 bytes need 64 bytes and only 20 are there, so encoding it would read past
    // the buffer.
    short_one.pixels.resize(20);
    auto refused = encode_png(short_one);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the image's pixels do not fill its size");
}

}  // namespace
}  // namespace velto::vision::screenshots
