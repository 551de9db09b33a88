/*
 * Runs the template decoding, the search and the click against synthetic screens, so no display is
 * needed. A test pastes a seeded patch into a drawn desktop at a known place and passes the same
 * patch as the template, which makes the expected centre plain arithmetic. Pixels come from
 * VirtualDesktop or the fake platform's capture; moves and presses end up in the fake platform's
 * input log, which is compared as text. Screen and Hands are built from bare pointers to these
 * fakes, so the fakes must outlive them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.hpp"
#include "platform/own_windows.hpp"
#include "vision/matching/tests/ui_screen.hpp"
#include "vision/search/image_search.hpp"

namespace velto::vision::search {
namespace {

namespace fs = std::filesystem;
using platform::Monitor;
using platform::ScreenRect;

// The full text of a failed search or decoding as to_string() gives it, so that the tests spell
// out the details alone. Errors of the click itself have another prefix.
std::string init_text(const std::string& details) { return "System Error: Failed to initialize input system: " + details; }

// A success gives the empty text instead of reading an error that is not there, so a comparison
// with an expected error fails cleanly.
template <class T>
std::string error_of(const std::expected<T, core::AppError>& r) {
    return r ? std::string() : r.error().to_string();
}

// Encodes whole groups of three bytes first and the rest of one or two bytes afterwards. "ABC" is
// 0x414243, the six-bit groups 16, 20, 9 and 3, which is "QUJD".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // The bound is written as i + 2 < size because size − 2 would wrap round to a huge number for
    // an input of no bytes or one.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += alphabet[(v >> k) & 63];
    }
    // One byte left over fills two symbols, the lower four bits of the second being zero: "A"
    // becomes "QQ==". A strict decoder accepts it just because those bits are zero.
    if (i + 1 == bytes.size()) {
        const std::uint32_t v = bytes[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes left over are 16 bits, so three symbols with two zero bits at the end, and the
        // loop stops at shift 6.
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        for (int k = 18; k >= 6; k -= 6) out += alphabet[(v >> k) & 63];
        out += "=";
    }
    return out;
}

// Noise is unlike the drawn desktop and unlike noise of another seed, so a patch matches at the
// place where it was pasted.
cv::Mat noise_patch(cv::Size size, int seed) {
    cv::Mat patch(size, CV_8UC3);
    // Resetting the generator makes the patch depend on the seed alone, not on the random numbers
    // drawn before it.
    cv::theRNG().state = static_cast<std::uint64_t>(seed);
    // The upper bound is exclusive, so the values run from 0 to 255.
    cv::randu(patch, 0, 256);
    return patch;
}

// The BGRA pixel at (x, y) of a searched picture.
cv::Vec4b pixel_at(const platform::ScreenImage& picture, int x, int y) {
    // Going through row() keeps this right for pictures whose rows are padded; a BGRA pixel takes
    // four bytes.
    const std::uint8_t* p = picture.row(y) + static_cast<std::size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// PNG loses nothing, so the decoded template has exactly the pixels pasted into the desktop, and
// the messages can expect a confidence of 1.000.
std::string data_url(const cv::Mat& bgr) {
    std::vector<std::uint8_t> png;
    cv::imencode(".png", bgr, png);
    return "data:image/png;base64," + base64(png);
}

// A desktop whose top-left pixel lies at `origin` (negative for a monitor left of the
// primary one), serving any rectangle inside it; rectangles listed in `refused` fail.
class VirtualDesktop : public platform::ScreenCapture {
public:
    // The picture is converted once into a buffer of its own, with alpha 255, in the layout that
    // captures are served in.
    VirtualDesktop(cv::Point origin, cv::Mat bgr) : origin_(origin) { cv::cvtColor(bgr, bgra_, cv::COLOR_BGR2BGRA); }
    std::expected<ScreenRect, std::string> desktop() override { return ScreenRect{0, 0, bgra_.cols, bgra_.rows}; }
    std::expected<void, std::string> capture_into(const ScreenRect& area, platform::ScreenImage& into) override {
        // A refusal needs the very same rectangle; one that merely overlaps a refused one is still
        // served.
        for (const ScreenRect& r : refused)
            if (r == area) return std::unexpected("refused");
        // From screen to picture coordinates: with the origin at x = −1920, a monitor at x = −1920
        // starts at column 0 and one at x = 0 starts at column 1920.
        const cv::Rect at(area.x - origin_.x, area.y - origin_.y, area.width, area.height);
        // The intersection equals the rectangle when it lies wholly inside the picture, so one
        // that sticks out is refused rather than cut off.
        if ((at & cv::Rect(0, 0, bgra_.cols, bgra_.rows)) != at || at.empty()) return std::unexpected("outside");
        into.width = area.width;
        into.height = area.height;
        into.layout = platform::PixelLayout::Bgra;
        into.stride = static_cast<std::size_t>(area.width) * 4;
        // The buffer gets its size before the copy, because the Mat below is a mere view of its
        // memory and a later resize could move it.
        into.pixels.resize(into.stride * area.height);
        bgra_(at).copyTo(cv::Mat(area.height, area.width, CV_8UC4, into.pixels.data(), into.stride));
        return {};
    }
    std::vector<ScreenRect> refused;

private:
    cv::Point origin_;
    cv::Mat bgra_;
};

// Records the waits instead of sleeping, so the tests run at once and can still check which waits
// were asked for.
class NoWaits : public input::mouse::Timing {
public:
    void sleep_ms(std::uint32_t ms) override { sleeps.push_back(ms); }
    // The lower bound stands in for a random number, which keeps the runs repeatable.
    int uniform(int a, int) override { return a; }
    std::vector<std::uint32_t> sleeps;
};

// The offsets are zero unless given, so the click then lands on the match centre itself.
ImageRecognitionParameters parameters_for(const cv::Mat& templ, std::int32_t dx = 0, std::int32_t dy = 0) {
    ImageRecognitionParameters p;
    p.template_image_data = data_url(templ);
    p.confidence_threshold = 0.8f;
    p.match_method = "exact";
    p.recognition_mode = "manual";
    p.image_source = "file";
    p.x = dx;
    p.y = dy;
    return p;
}

// The fake platform's screen shows a 1920 × 1080 BGR picture.
void show_desktop(platform::fake::FakePlatform& fake, const cv::Mat& desktop);

// A desktop-like 1920 × 1080 screen with `templ` laid at `at`, shown on the fake platform.
void show_desktop_with(platform::fake::FakePlatform& fake, unsigned seed, const cv::Mat& templ, cv::Point at) {
    cv::Mat desktop = matching::test::ui_screen(seed).bgr;
    // The rectangle is a view into the desktop's own pixels, so copying into it changes the
    // desktop.
    templ.copyTo(desktop(cv::Rect(at, templ.size())));
    show_desktop(fake, desktop);
}

// Hands the picture to the fake capture as BGRA. The size is fixed, so `desktop` must be exactly
// 1920 × 1080.
void show_desktop(platform::fake::FakePlatform& fake, const cv::Mat& desktop) {
    platform::ScreenImage screen_pixels;
    screen_pixels.width = 1920;
    screen_pixels.height = 1080;
    screen_pixels.stride = 1920 * 4;
    screen_pixels.pixels.resize(screen_pixels.stride * 1080);
    // The target Mat wraps the vector's memory, so the conversion fills the pixels in place.
    cv::cvtColor(desktop, cv::Mat(1080, 1920, CV_8UC4, screen_pixels.pixels.data()), cv::COLOR_BGR2BGRA);
    fake.screen_capture().set_screen(std::move(screen_pixels));
}

// The returned function holds its own copy of the list, so it stays usable after the argument is
// gone and gives the same layout at each call.
platform::MonitorList monitors(std::vector<Monitor> list) {
    return [list] { return std::expected<std::vector<Monitor>, std::string>(list); };
}

// A new folder for each object, removed with its contents at the end, so tests do not see each
// other's debug copies.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "velto-search-XXXXXX").string();
        // mkdtemp replaces the X's inside `pattern` and returns a pointer into it; the path takes
        // a copy before the string goes away.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(ImageSearchTemplate, DataUrlsAndBase64) {
    struct Row {
        std::string text;
        std::string error;  // empty: decodes to "ABC"
    };
    // The last rows each break a different rule. "!" has the code 33 and sits at offset 2. "QUJ"
    // lacks its "=". In "QUJDR" the fifth symbol stands alone, and six bits make no byte. In
    // "QUJ=" the J (code 74) is the value 9, binary 001001, whose last two bits belong to no byte
    // and should be zero. "QQ=A" goes on after the padding, and "====" has nothing before it.
    const std::vector<Row> rows = {
        {"data:image/png;base64", init_text("Invalid data URL format")},
        {"data:image/png;base64,", init_text("Base64 data is empty")},
        {"", init_text("Base64 data is empty")},
        {"QUJD", ""},  // bare Base64
        {"data:image/png;base64,QUJD", ""},
        {"data:image/png;base64,QUJD,more,text", ""},  // only up to the second comma
        {"QU!D", init_text("Failed to decode base64 template: Invalid symbol 33, offset 2.")},
        {"QUJ", init_text("Failed to decode base64 template: Invalid padding")},
        {"QUJDR", init_text("Failed to decode base64 template: Invalid input length.")},
        {"QUJ=", init_text("Failed to decode base64 template: Invalid last symbol 74, offset 2.")},
        {"QQ=A", init_text("Failed to decode base64 template: Invalid padding")},
        {"====", init_text("Failed to decode base64 template: Invalid padding")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto bytes = decode_template_image(row.text);
        if (row.error.empty()) {
            ASSERT_TRUE(bytes.has_value()) << bytes.error().to_string();
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "ABC");
        } else {
            EXPECT_EQ(error_of(bytes), row.error);
        }
    }
    for (const auto& [text, bytes] : {std::pair{"QUI=", "AB"}, std::pair{"QQ==", "A"}}) {
        const auto decoded = decode_base64(text);
        ASSERT_TRUE(decoded.has_value()) << text;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), bytes);
    }
}

// Two monitors side by side, the left one at x = −1920: the picture is 3840 × 1080 with
// the left monitor at its x 0; a match centred at picture (2000, 500) clicked with the
// offsets (5, 5) lands at screen (85, 505).
TEST(ImageSearchScreens, StitchesMonitorsLeftOfTheOrigin) {
    cv::Mat desktop = matching::test::ui_screen(21, {3840, 1080}).bgr;
    const cv::Mat templ = noise_patch({40, 30}, 1);
    // The patch starts at picture (1980, 485), so its centre is (1980 + 20, 485 + 15) = (2000,
    // 500), on the right monitor.
    templ.copyTo(desktop(cv::Rect(1980, 485, 40, 30)));
    VirtualDesktop capture({-1920, 0}, desktop);
    platform::fake::FakePlatform fake;
    NoWaits timing;
    TempFolder temp;
    Screen screen{&capture, monitors({{{-1920, 0, 1920, 1080}, false}, {{0, 0, 1920, 1080}, true}})};

    // The default options search the monitors of the list with no offset.
    auto found = find_image_in_region(parameters_for(templ), {}, screen);
    ASSERT_TRUE(found.has_value()) << found.error().to_string();
    EXPECT_EQ(found->picture.width, 3840);
    EXPECT_EQ(found->picture.height, 1080);
    // The search's answer still counts from the picture's corner; the click turns it into a screen
    // position with 2000 − 1920 + 5 = 85.
    EXPECT_EQ(found->x, 2000);
    EXPECT_EQ(found->y, 500);

    auto clicked = execute_image_recognition_click(parameters_for(templ, 5, 5), screen,
                                                   input::mouse::Hands{fake.platform.pointer.get(), nullptr, &timing},
                                                   temp.path() / "debug");
    ASSERT_TRUE(clicked.has_value()) << clicked.error().to_string();
    EXPECT_EQ(clicked->message, "Image found and clicked at (85, 505) with confidence 1.000");
    EXPECT_EQ(fake.input->entries(), (std::vector<std::string>{"move 85 505", "press left", "release left"}));
    EXPECT_EQ(timing.sleeps, (std::vector<std::uint32_t>{50, 50}));
}

// Monitors with a gap between them: the gap is black in the picture, and a monitor whose
// capture fails leaves its place black too while the others are still searched.
TEST(ImageSearchScreens, GapsAndFailedMonitorsStayBlack) {
    cv::Mat desktop = matching::test::ui_screen(22, {1800, 800}).bgr;
    const cv::Mat templ = noise_patch({30, 30}, 2);
    templ.copyTo(desktop(cv::Rect(1500, 500, 30, 30)));
    VirtualDesktop capture({0, 0}, desktop);
    // The bounding box reaches from (0, 0) to (1000 + 800, 200 + 600), so the picture is 1800 ×
    // 800. The patch at (1500, 500) lies on the second monitor.
    const std::vector<Monitor> layout = {
        {{0, 0, 800, 600}, true}, {{1000, 200, 800, 600}, false}, {{0, 600, 400, 200}, false}};
    capture.refused = {layout[2].bounds};
    auto found = find_image_in_region(parameters_for(templ), {}, Screen{&capture, monitors(layout)});
    ASSERT_TRUE(found.has_value()) << found.error().to_string();
    EXPECT_EQ(found->picture.width, 1800);
    EXPECT_EQ(found->picture.height, 800);
    EXPECT_TRUE(found->found);
    EXPECT_EQ(found->x, 1515);
    EXPECT_EQ(found->y, 515);
    // Places without a capture are opaque: alpha is 255, not 0.
    const cv::Vec4b black(0, 0, 0, 255);
    EXPECT_EQ(pixel_at(found->picture, 900, 100), black);  // between the first two
    // The third monitor covers x 0 to 399 and y 600 to 799, so this point would show the desktop
    // had its capture worked.
    EXPECT_EQ(pixel_at(found->picture, 100, 700), black);  // the failed monitor
    // A captured place keeps its colours, which shows that the black points above are not just a
    // sign of an empty picture.
    EXPECT_EQ(pixel_at(found->picture, 50, 50), cv::Vec4b(desktop.at<cv::Vec3b>(50, 50)[0], desktop.at<cv::Vec3b>(50, 50)[1],
                                                          desktop.at<cv::Vec3b>(50, 50)[2], 255));
}

// Only the right monitor is captured: the match is still given relative to the virtual
// screen, so the click lands on the template.
TEST(ImageSearchScreens, OneCaptureKeepsVirtualScreenPositions) {
    cv::Mat desktop = matching::test::ui_screen(23, {3840, 1080}).bgr;
    const cv::Mat templ = noise_patch({40, 40}, 3);
    templ.copyTo(desktop(cv::Rect(1920 + 80, 80, 40, 40)));
    VirtualDesktop capture({-1920, 0}, desktop);
    const std::vector<Monitor> layout = {{{-1920, 0, 1920, 1080}, false}, {{0, 0, 1920, 1080}, true}};
    // The refused monitor still counts for the virtual screen, whose corner stays at x = −1920.
    capture.refused = {layout[0].bounds};
    platform::fake::FakePlatform fake;
    NoWaits timing;
    TempFolder temp;
    const Screen screen{&capture, monitors(layout)};
    auto found = find_image_in_region(parameters_for(templ), {}, screen);
    ASSERT_TRUE(found.has_value()) << found.error().to_string();
    // The searched picture is the right monitor's alone, where the centre is at x 100. The
    // distance of that monitor from the virtual screen's corner, 0 − (−1920) = 1920, is added to
    // the result.
    EXPECT_EQ(found->picture.width, 1920);
    EXPECT_EQ(found->x, 1920 + 100);
    EXPECT_EQ(found->y, 100);
    auto clicked = execute_image_recognition_click(parameters_for(templ, -3, 7), screen,
                                                   input::mouse::Hands{fake.platform.pointer.get(), nullptr, &timing},
                                                   temp.path() / "debug");
    ASSERT_TRUE(clicked.has_value());
    // Back on the screen the centre is (2020 − 1920, 100) = (100, 100), and the offsets (−3, 7)
    // make it (97, 107).
    EXPECT_EQ(fake.input->entries().front(), "move 97 107");
}

TEST(ImageSearchScreens, FailuresOfTheMonitorsAndTheirCaptures) {
    VirtualDesktop capture({0, 0}, matching::test::ui_screen(24, {800, 450}).bgr);
    const auto p = parameters_for(noise_patch({20, 20}, 4));
    const Monitor one{{0, 0, 800, 450}, true};
    capture.refused = {one.bounds};
    EXPECT_EQ(error_of(find_image_in_region(p, {}, Screen{&capture, monitors({one})})),
              init_text("No screen captures succeeded"));
    // An empty monitor list ends in the same error as a list whose captures all fail.
    EXPECT_EQ(error_of(find_image_in_region(p, {}, Screen{&capture, monitors({})})),
              init_text("No screen captures succeeded"));
    const platform::MonitorList broken = [] {
        return std::expected<std::vector<Monitor>, std::string>(std::unexpected(std::string("no display")));
    };
    EXPECT_EQ(error_of(find_image_in_region(p, {}, Screen{&capture, broken})),
              init_text("Failed to get screen configuration: no display"));
    auto bad_template = p;
    bad_template.template_image_data = "data:image/png;base64,QUJD";  // bytes, but not a picture
    // The capture has to work again here, so that the template is the one thing left to fail.
    capture.refused.clear();
    // The decoder's own words follow the prefix.
    EXPECT_TRUE(error_of(find_image_in_region(bad_template, {}, Screen{&capture, monitors({one})}))
                    .starts_with(init_text("Image processing error: Failed to load image: ")));
}

// With a search area, the rectangle itself is captured and searched (never a file someone
// left in the temporary folder); the click adds the area's corner.
TEST(ImageSearchArea, CapturesTheRectangleAndClicksInsideIt) {
    platform::fake::FakePlatform fake;
    const cv::Mat templ = noise_patch({40, 20}, 5);
    show_desktop_with(fake, 25, templ, {900, 600});
    NoWaits timing;
    TempFolder temp;
    auto p = parameters_for(templ, 2, 3);
    // The patch at (900, 600) starts at (100, 100) within this area, so its centre there is (120,
    // 110). Adding the area's corner and the offsets (2, 3) gives (922, 613).
    p.search_area = SearchArea{{800, 500, 300, 200}};
    const Screen screen{&fake.screen_capture(), platform::desktop_as_one_monitor(fake.screen_capture())};
    auto clicked = execute_image_recognition_click(
        p, screen, input::mouse::Hands{fake.platform.pointer.get(), nullptr, &timing}, temp.path() / "debug");
    ASSERT_TRUE(clicked.has_value()) << clicked.error().to_string();
    // Exactly one capture, of the area itself: the whole screen is not read first and then cut.
    EXPECT_EQ(fake.screen_capture().captures(), (std::vector<ScreenRect>{{800, 500, 300, 200}}));
    EXPECT_EQ(fake.input->entries().front(), "move 922 613");

    // This area would end at (2100, 1200), beyond the 1920 × 1080 screen; it is an error, not a
    // search of the part that is visible.
    p.search_area = SearchArea{{1800, 1000, 300, 200}};
    EXPECT_TRUE(
        error_of(execute_image_recognition_click(
                     p, screen, input::mouse::Hands{fake.platform.pointer.get(), nullptr, &timing}, temp.path() / "debug"))
            .starts_with(init_text("Failed to capture the search area: ")));
}

// A search area over a plain region makes a PNG of a few hundred bytes; it is searched all
// the same, and so is a template whose file is as small.
TEST(ImageSearchArea, APlainAreaAndATinyTemplateAreSearched) {
    platform::fake::FakePlatform fake;
    cv::Mat desktop(1080, 1920, CV_8UC3, cv::Scalar(240, 240, 240));
    cv::Mat templ(8, 8, CV_8UC3, cv::Scalar(240, 240, 240));
    // The dark square tells the template apart from the plain background; without it, any 8 × 8
    // piece of the desktop would match equally well.
    cv::rectangle(templ, cv::Rect(2, 2, 4, 4), cv::Scalar(20, 20, 20), cv::FILLED);
    templ.copyTo(desktop(cv::Rect(1040, 530, 8, 8)));
    std::vector<std::uint8_t> area_png, template_png;
    cv::imencode(".png", desktop(cv::Rect(1000, 500, 100, 100)), area_png);
    cv::Mat grey_template;  // one channel keeps the file smallest
    cv::cvtColor(templ, grey_template, cv::COLOR_BGR2GRAY);
    cv::imencode(".png", grey_template, template_png);
    // Both limits guard the test itself: with larger files it would no longer show that small ones
    // are searched.
    ASSERT_LT(area_png.size(), 1000u);
    ASSERT_LT(template_png.size(), 100u);
    show_desktop(fake, desktop);
    NoWaits timing;
    TempFolder temp;
    auto p = parameters_for(templ);
    // Replaces the three-channel PNG that parameters_for made with the smaller grey one.
    p.template_image_data = "data:image/png;base64," + base64(template_png);
    p.search_area = SearchArea{{1000, 500, 100, 100}};
    const Screen screen{&fake.screen_capture(), platform::desktop_as_one_monitor(fake.screen_capture())};
    auto clicked = execute_image_recognition_click(
        p, screen, input::mouse::Hands{fake.platform.pointer.get(), nullptr, &timing}, temp.path() / "debug");
    ASSERT_TRUE(clicked.has_value()) << clicked.error().to_string();
    // The centre is (1040 + 4, 530 + 4), which is (44, 34) within the area.
    EXPECT_EQ(fake.input->entries().front(), "move 1044 534");
}

// A template that cannot lie inside the searched picture, or of more pixels than a
// screenshot may hold, is refused from its header: its pixels are never decoded.
TEST(ImageSearchArea, RefusesATemplateLargerThanTheAreaFromItsHeader) {
    VirtualDesktop capture({0, 0}, matching::test::ui_screen(24, {800, 450}).bgr);
    const Monitor one{{0, 0, 800, 450}, true};
    auto p = parameters_for(noise_patch({20, 20}, 4));
    // The 20 × 20 template fits the height of 30 but not the width of 10; one side too long is
    // enough for a refusal.
    p.search_area = SearchArea{{100, 100, 10, 30}};
    EXPECT_EQ(error_of(find_image_in_region(p, options_for(p), Screen{&capture, monitors({one})})),
              init_text("Image processing error: Template image (20x20) is larger than the searched picture (10x30)"));
    // A 20000 × 20000 PNG: the header alone, as a data URL, is enough to refuse it.
    std::vector<std::uint8_t> header = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                                        'R',  0,   0,   0x4e, 0x20, 0,    0,    0x4e, 0x20, 8, 2, 0,  0,   0};
    // The rest is zeros, not picture data, so the answer about the size can come from the header
    // alone.
    header.resize(400, 0);
    p.template_image_data = "data:image/png;base64," + base64(header);
    // With the area gone the searched picture is 800 × 450, and the template exceeds that too. The
    // text shows that the pixel limit is checked first: 20000 × 20000 is 400 million pixels.
    p.search_area.reset();
    EXPECT_EQ(error_of(find_image_in_region(p, options_for(p), Screen{&capture, monitors({one})})),
              init_text("Image processing error: Template image too large: 20000x20000 pixels (max 50M pixels)"));
}

// Velto's own windows are left out of the searched picture: a template shown only in the
// editor (as its preview, or as the field where it was typed) is not found there, and is
// found again once the window is hidden.
TEST(ImageSearchScreens, VeltosOwnWindowsAreLeftOut) {
    platform::fake::FakePlatform fake;
    const cv::Mat templ = noise_patch({40, 30}, 9);
    show_desktop_with(fake, 27, templ, {1200, 700});
    constexpr platform::WindowId kEditor = 0x4400007;
    // The window spans x 1100 to 1499 and y 650 to 849, so the patch at (1200, 700) of 40 × 30
    // lies wholly under it.
    fake.windows().add(kEditor, {1100, 650, 400, 200});  // the frame over the template
    const Screen screen = desktop_screen(&fake.platform);
    const auto p = parameters_for(templ);
    // The second options search the rectangle from (1000, 600) to (1600, 900), which holds the
    // whole window, so both ways of capturing have to leave it out.
    for (const ImageSearchOptions& options : {ImageSearchOptions{}, ImageSearchOptions{1000, 600, false, 600, 300}}) {
        SCOPED_TRACE(options.capture_screens ? "every monitor" : "search area");
        platform::own_windows::shown(kEditor);
        auto hidden_by_editor = find_image_in_region(p, options, screen);
        ASSERT_TRUE(hidden_by_editor.has_value()) << hidden_by_editor.error().to_string();
        EXPECT_FALSE(hidden_by_editor->found);
        // The same Screen is used before and after, so the windows to leave out must be asked for
        // at each search, not once when the Screen is made.
        platform::own_windows::hidden(kEditor);
        auto shown = find_image_in_region(p, options, screen);
        ASSERT_TRUE(shown.has_value()) << shown.error().to_string();
        EXPECT_TRUE(shown->found);
    }
}

// One 800 × 450 monitor with the patch at (300, 200), so the centre is (325, 220). The members are
// set up before the constructor's body runs, which is why it can use `templ`; `screen` points into
// `capture`, and hands() points to the other members, so they are valid as long as the fixture
// lives.
class ImageClick : public ::testing::Test {
protected:
    ImageClick() {
        cv::Mat desktop = matching::test::ui_screen(26, {800, 450}).bgr;
        templ.copyTo(desktop(cv::Rect(300, 200, 50, 40)));
        capture = std::make_unique<VirtualDesktop>(cv::Point(0, 0), desktop);
        screen = Screen{capture.get(), monitors({{{0, 0, 800, 450}, true}})};
    }
    input::mouse::Hands hands() { return {fake.platform.pointer.get(), nullptr, &timing}; }

    cv::Mat templ = noise_patch({50, 40}, 6);
    std::unique_ptr<VirtualDesktop> capture;
    Screen screen;
    platform::fake::FakePlatform fake;
    NoWaits timing;
    TempFolder temp;
};

TEST_F(ImageClick, KeepsAPrivateDebugCopyOfTheSearchedScreen) {
    auto clicked = execute_image_recognition_click(parameters_for(templ), screen, hands(), temp.path() / "debug");
    ASSERT_TRUE(clicked.has_value()) << clicked.error().to_string();
    EXPECT_EQ(clicked->message, "Image found and clicked at (325, 220) with confidence 1.000");
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(temp.path() / "debug")) copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].filename().string().starts_with("screenshot_debug_"));
    // The mode bits show who may read the copy: the file and its folder are open to the user
    // alone, since a screenshot can show private things.
    struct stat st {};
    ASSERT_EQ(::stat(copies[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((temp.path() / "debug").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const cv::Mat copy = cv::imread(copies[0].string());
    // The copy is the whole searched picture, not just the matched part.
    EXPECT_EQ(copy.size(), cv::Size(800, 450));
}

// The debug folder is shared by every Velto of the user: it keeps the newest 20 copies,
// and nothing but old copies is removed.
TEST_F(ImageClick, TheDebugFolderKeepsTheNewestTwentyCopies) {
    const fs::path debug = temp.path() / "debug";
    fs::create_directories(debug);
    // Thirty old copies numbered 1000 to 1029, of one byte each.
    for (int i = 0; i < 30; ++i) std::ofstream(debug / ("screenshot_debug_" + std::to_string(1000 + i) + ".png")) << "x";
    // Names close to a copy's: a wrong extension, no number, and a letter in place of the number.
    // None of them may be taken for a copy.
    for (const char* other : {"notes.txt", "screenshot_debug_1.txt", "screenshot_debug_.png", "screenshot_debug_x.png"})
        std::ofstream(debug / other) << "keep";
    auto clicked = execute_image_recognition_click(parameters_for(templ), screen, hands(), debug);
    ASSERT_TRUE(clicked.has_value()) << clicked.error().to_string();
    std::vector<std::string> copies, others;
    for (const auto& e : fs::directory_iterator(debug)) {
        const std::string name = e.path().filename().string();
        (name.starts_with("screenshot_debug_1") && name.ends_with(".png") ? copies : others).push_back(name);
    }
    // The old names are equally long, so sorting them as text sorts them by number.
    std::sort(copies.begin(), copies.end());
    ASSERT_EQ(copies.size(), 20u);
    // Keeping 20 with the new copy among them leaves 1011 to 1029, which are 19; 1000 to 1010 are
    // gone.
    EXPECT_EQ(copies.front(), "screenshot_debug_1011.png");  // 19 of the old ones, and the new one
    // The old files hold a single byte, so the size shows that the last name is the real
    // screenshot.
    EXPECT_GT(fs::file_size(debug / copies.back()), 1000u) << copies.back();
    EXPECT_EQ(others.size(), 4u);

    // Copies another Velto removes meanwhile are passed over.
    prune_debug_screenshots(debug / "gone", 20);
    prune_debug_screenshots(debug, 5);
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(debug)) left += e.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(left, 5u + 2u);  // the two files that are not copies stay
}

TEST_F(ImageClick, AFailedDebugCopyDoesNotUndoTheClick) {
    // A plain file stands where the parent folder would have to be, so the debug folder cannot be
    // made.
    std::ofstream(temp.path() / "file") << "x";
    auto clicked = execute_image_recognition_click(parameters_for(templ), screen, hands(), temp.path() / "file" / "debug");
    ASSERT_TRUE(clicked.has_value()) << clicked.error().to_string();
    EXPECT_EQ(fake.input->entries(), (std::vector<std::string>{"move 325 220", "press left", "release left"}));
}

TEST_F(ImageClick, NotFoundClicksNothing) {
    // Noise of the same size from another seed, which is nowhere on the screen.
    auto clicked =
        execute_image_recognition_click(parameters_for(noise_patch({50, 40}, 7)), screen, hands(), temp.path() / "debug");
    // Not finding the image is an ordinary answer, not an error, so callers have to tell it from a
    // click by the response.
    ASSERT_TRUE(clicked.has_value());
    EXPECT_EQ(clicked->message, "Image not found");
    EXPECT_FALSE(clicked->metadata.has_value());
    EXPECT_TRUE(fake.input->entries().empty());
    // The debug copy belongs to a click; without one not even its folder is made.
    EXPECT_FALSE(fs::exists(temp.path() / "debug"));
}

TEST_F(ImageClick, APressIsAlwaysReleased) {
    // The calls count from 0: the move is 0, the press 1 and the release 2.
    fake.input->fail_call(2, "the display went away");  // move, press, then the release fails
    auto clicked = execute_image_recognition_click(parameters_for(templ), screen, hands(), temp.path() / "debug");
    EXPECT_EQ(error_of(clicked), "Input Error: Mouse error at (325, 220): the display went away");
    // The caller gets the error of the failed release, and still no button stays down.
    EXPECT_TRUE(fake.input->buttons_down().empty());
}

TEST(ImageSearchParameters, ReadsObjectsAndArrays) {
    // The search area is an object with its rectangle under "area", not the rectangle itself.
    const nlohmann::json object = {{"template_image_data", "QUJD"},
                                   {"search_area", {{"area", {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}}}},
                                   {"confidence_threshold", 0.8},
                                   {"match_method", "exact"},
                                   {"recognition_mode", "manual"},
                                   {"image_source", "file"},
                                   {"x", 5},
                                   {"y", -6}};
    auto p = read_image_recognition_parameters(object);
    ASSERT_TRUE(p.has_value()) << p.error();
    EXPECT_EQ(p->search_area, (SearchArea{{1, 2, 3, 4}}));
    // 0.8 has no exact float; the nearest one, widened back to double, is this number.
    EXPECT_EQ(static_cast<double>(p->confidence_threshold), 0.800000011920929);
    // In an array the position names the field, so an absent search area needs a null to hold its
    // place.
    const nlohmann::json array = {"QUJD", nullptr, 0.8, "exact", "manual", "file", 5, -6};
    auto q = read_image_recognition_parameters(array);
    ASSERT_TRUE(q.has_value()) << q.error();
    EXPECT_FALSE(q->search_area.has_value());
    // Leaving out a plain text field is an error that names the key; no default takes its place.
    auto without_source = object;
    without_source.erase("image_source");
    EXPECT_EQ(read_image_recognition_parameters(without_source).error(), "missing field `image_source`");
}

}  // namespace
}  // namespace velto::vision::search
