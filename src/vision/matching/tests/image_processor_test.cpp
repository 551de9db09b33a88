/*
 * Each search goes in through ImageProcessor's static calls, on two files, on a template's bytes
 * with a screen in memory, or on two pictures already decoded. Most cases paste a patch of noise
 * into a drawn screen at a known corner and expect its centre, the corner plus half the size in
 * whole pixels. Errors come back as the text of a std::expected and are compared in full or by
 * their beginning, so rewording a message means changing it here too. Cases that need files make a
 * Folder of their own, and no case depends on what another left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "ui_screen.hpp"
#include "vision/matching/image_processor.hpp"
#include "vision/screenshots/png.hpp"

namespace velto::vision::matching {
namespace {

namespace fs = std::filesystem;

// One temporary directory that lives as long as the object, so a test declares it before it writes
// any file.
class Folder {
public:
    Folder() {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string of its
        // own and not a literal.
        std::string pattern = (fs::temp_directory_path() / "velto-matching-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    // Runs as well when an ASSERT fails, because that only returns from the test's function.
    ~Folder() { fs::remove_all(path_); }
    // Only joins the names and creates nothing, so it also serves to name files that must be
    // missing.
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Smaller than a monitor, to keep the many matchings here quick; the corpus test matches
// full screens.
const cv::Size kScreen{800, 450};

// The error text of a result, empty when it succeeded.
template <class T>
std::string error_of(const std::expected<T, std::string>& result) {
    // Calling error() on a success is undefined. The empty text instead makes a comparison with an
    // expected message fail in the ordinary way.
    return result ? std::string() : result.error();
}

// A patch of noise: nothing else on a screen looks like it.
cv::Mat noise_patch(cv::Size size, int seed) {
    cv::Mat patch(size, CV_8UC3);
    // OpenCV's default generator keeps its state between calls. Setting it here makes the patch
    // depend on seed and size alone, whatever was drawn before.
    cv::theRNG().state = static_cast<std::uint64_t>(seed);
    // The upper bound is exclusive, so the bytes run from 0 to 255.
    cv::randu(patch, 0, 256);
    return patch;
}

// imwrite picks the format by the extension, so the path must end in .png. PNG loses nothing, and
// a search on the file sees the very pixels of the picture.
std::string png_file(const fs::path& path, const cv::Mat& bgr) {
    cv::imwrite(path.string(), bgr);
    return path.string();
}

TEST(MatchingFileCheck, SizesAndLabels) {
    Folder dir;
    struct Row {
        std::uintmax_t size;
        std::string label;
        std::string error;  // empty: accepted
    };
    // The rows stand on both sides of each limit: 52,428,800 is 50 × 1024 × 1024 and 209,715,200
    // is 200 × 1024 × 1024. One byte more is refused, yet the message still says 50 MB or 200 MB,
    // as the size is given in whole megabytes.
    const std::vector<Row> rows = {
        {0, "Template", "Template file is empty"},
        {99, "Template", "Template file too small: 99 bytes (min 100 bytes)"},
        {100, "Template", ""},
        {52'428'800, "Template", ""},
        {52'428'801, "Template", "Template file too large: 50 MB (max 50 MB)"},
        {0, "Screenshot", "Screenshot file is empty"},
        {999, "Screenshot", "Screenshot file too small: 999 bytes (min 1000 bytes)"},
        {1000, "Screenshot", ""},
        {52'428'801, "Screenshot", ""},
        {209'715'200, "Screenshot", ""},
        {209'715'201, "Screenshot", "Screenshot file too large: 200 MB (max 200 MB)"},
        // Only "Template", byte for byte, has the template's limits.
        {99, "template", "template file too small: 99 bytes (min 1000 bytes)"},
        {52'428'801, "template", ""},
    };
    for (const Row& row : rows) {
        // One name serves every row: the stream empties the file and closes at the end of its
        // braces, and only then is the length set.
        const fs::path file = dir / "file";
        { std::ofstream(file, std::ios::binary | std::ios::trunc); }
        fs::resize_file(file, row.size);  // sparse: no disk is spent on the large ones
        // The files hold zeros and no picture, so an accepted row shows that this check looks at
        // the size and leaves the content to the decoder.
        const auto result = ImageProcessor::validate_file_exists_and_size(file.string(), row.label);
        SCOPED_TRACE(row.label + " " + std::to_string(row.size));
        if (row.error.empty()) EXPECT_TRUE(result.has_value()) << result.error();
        else EXPECT_EQ(error_of(result), row.error);
    }
}

TEST(MatchingSearch, ChecksTheTemplateFirstThenTheScreenshot) {
    Folder dir;
    const std::string missing_template = (dir / "none.png").string();
    const std::string missing_screen = (dir / "no-screen.png").string();
    // Both files are missing here, so the error naming the template is what proves the order of
    // the checks.
    EXPECT_EQ(error_of(ImageProcessor::find_image_in_screenshot_with_method(missing_template, missing_screen, 0.8, "exact")),
              "Template file not found: " + missing_template);
    // Noise hardly compresses: 20 × 20 pixels of 3 bytes stay well above the 100 bytes a template
    // file needs, which leaves the missing screenshot as the only reason to refuse.
    const std::string templ = png_file(dir / "t.png", noise_patch({20, 20}, 1));
    EXPECT_EQ(error_of(ImageProcessor::find_image_in_screenshot_with_method(templ, missing_screen, 0.8, "exact")),
              "Screenshot file not found: " + missing_screen);
}

TEST(MatchingSearch, RefusesWhatIsNotAnImage) {
    Folder dir;
    const fs::path text = dir / "t.png";
    // 300 bytes pass the template's minimum of 100, so the refusal comes from decoding and not
    // from the size. The unnamed stream closes at the end of the statement, before the search
    // reads the file.
    std::ofstream(text) << std::string(300, 'x');
    const std::string screen = png_file(dir / "s.png", noise_patch({200, 100}, 2));
    const auto result = ImageProcessor::find_image_in_screenshot_with_method(text.string(), screen, 0.8, "exact");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Failed to load image: ")) << result.error();
}

// A template of odd size (41×21) placed at (100, 50) on a desktop-like screen: every
// method and every name of a method reports the centre (120, 60).
TEST(MatchingSearch, EveryMethodReportsTheCentre) {
    test::UiScreen screen = test::ui_screen(7, kScreen);
    const cv::Mat templ = noise_patch({41, 21}, 3);
    // The target rectangle has the patch's size and type, so copyTo writes into the screen's own
    // pixels instead of allocating a new picture. The centre follows as 100 + 41 / 2 = 120 and 50
    // + 21 / 2 = 60, halves dropped.
    templ.copyTo(screen.bgr(cv::Rect(100, 50, 41, 21)));
    for (const char* method : {"auto", "exact", "template", "TM_CCOEFF_NORMED", "robust", "TM_CCORR_NORMED", "feature",
                               "flexible", "TM_CCOEFF", "TM_SQDIFF_NORMED", "", "Auto"}) {
        SCOPED_TRACE(method);
        const auto match = ImageProcessor::template_matching_with_method(templ, screen.bgr, 0.8, method);
        ASSERT_TRUE(match.has_value()) << match.error();
        EXPECT_TRUE(match->found);
        EXPECT_EQ(match->x, 120);
        EXPECT_EQ(match->y, 60);
        // TM_CCOEFF's score is where its maximum lies between its minimum and 0, not a
        // likeness.
        if (std::string_view(method) != "feature" && std::string_view(method) != "flexible" &&
            std::string_view(method) != "TM_CCOEFF") {
            EXPECT_NEAR(match->confidence, 1.0, 1e-3);
        }
    }
}

// Names select methods byte for byte; every name of one method gives its score, and an
// unknown name (case and spaces count) gives TM_CCOEFF_NORMED's.
TEST(MatchingSearch, MethodNames) {
    const test::UiScreen screen = test::ui_screen(8, kScreen);
    const test::UiScreen other = test::ui_screen(9, kScreen);
    // Cut from another screen on purpose: a template that is there would score about 1 with
    // several methods, and their scores could not be told apart.
    const cv::Mat templ = other.bgr(cv::Rect(other.widgets.back().tl() - cv::Point(3, 3), cv::Size(60, 40))).clone();
    // Gives the confidence whether or not the template counts as found. The check inside is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    auto score = [&](const char* name) {
        auto m = ImageProcessor::template_matching_with_method(templ, screen.bgr, 0.5, name);
        EXPECT_TRUE(m.has_value());
        return m ? m->confidence : -1.0;
    };
    const double ccoeff_normed = score("TM_CCOEFF_NORMED"), ccorr_normed = score("TM_CCORR_NORMED"),
                 ccoeff = score("TM_CCOEFF"), sqdiff_normed = score("TM_SQDIFF_NORMED");
    const std::vector<double> distinct = {ccoeff_normed, ccorr_normed, ccoeff, sqdiff_normed};
    // The table of names below proves something only if the four methods differ on this template,
    // so that is checked first.
    for (std::size_t i = 0; i < distinct.size(); ++i)
        for (std::size_t j = i + 1; j < distinct.size(); ++j) EXPECT_NE(distinct[i], distinct[j]) << i << " " << j;
    const std::vector<std::pair<const char*, double>> names = {
        {"exact", ccoeff_normed}, {"template", ccoeff_normed}, {"robust", ccorr_normed},
        {"feature", ccoeff},      {"flexible", ccoeff},        {"", ccoeff_normed},
        {"Auto", ccoeff_normed},  {"exact ", ccoeff_normed},   {"tm_ccorr_normed", ccoeff_normed},
    };
    // Exact equality of doubles is meant: a name that selects the same method repeats the same
    // calculation on the same pixels.
    for (const auto& [name, expected] : names) EXPECT_EQ(score(name), expected) << "'" << name << "'";
}

TEST(MatchingSearch, ExplicitMethodsCompareWithTheCallersConfidence) {
    test::UiScreen screen = test::ui_screen(10, kScreen);
    const cv::Mat templ = noise_patch({50, 30}, 4);
    templ.copyTo(screen.bgr(cv::Rect(500, 300, 50, 30)));
    // No normalised score reaches 1.01, so the patch is not found although it is there. Its place
    // is still reported: 500 + 50 / 2 = 525 and 300 + 30 / 2 = 315.
    const auto strict = ImageProcessor::template_matching_with_method(templ, screen.bgr, 1.01, "exact");
    ASSERT_TRUE(strict.has_value());
    EXPECT_FALSE(strict->found);
    EXPECT_EQ(strict->x, 525);
    EXPECT_EQ(strict->y, 315);
    // Another seed gives other noise, so the patch pasted above is no match for this one.
    const auto absent = ImageProcessor::template_matching_with_method(noise_patch({50, 30}, 5), screen.bgr, 0.8, "exact");
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->found);
    EXPECT_LT(absent->confidence, 0.5);
}

TEST(MatchingSearch, RefusesAFlatTemplateInEveryMode) {
    const test::UiScreen screen = test::ui_screen(11, kScreen);
    // Two colours of one brightness are as flat as one colour to a grey matcher.
    cv::Mat two_tone(20, 20, CV_8UC3, cv::Scalar(0, 0, 255));       // red
    // Colours are in BGR order. With the usual grey weights red gives 0.299 × 255 ≈ 76.2 and green
    // 0.587 × 130 ≈ 76.3, so both become 76 and the edge between them vanishes.
    two_tone(cv::Rect(0, 0, 10, 20)).setTo(cv::Scalar(0, 130, 0));  // green
    for (const cv::Mat& flat : {cv::Mat(30, 30, CV_8UC3, cv::Scalar(255, 255, 255)), two_tone})
        for (const char* method : {"auto", "exact", "robust", "feature", "TM_SQDIFF_NORMED"}) {
            SCOPED_TRACE(method);
            EXPECT_EQ(error_of(ImageProcessor::template_matching_with_method(flat, screen.bgr, 0.8, method)),
                      "Template image has no contrast: every pixel has the same brightness, so it would match any "
                      "flat area");
        }
}

TEST(MatchingSearch, RefusesAScreenshotOfMoreThanFiftyMillionPixels) {
    // One row of one pixel more than 50,000,000. The template is 2 wide and 1 high, so it would
    // fit and only the number of pixels can be the reason.
    const cv::Mat wide(1, 50'000'001, CV_8UC3);  // never read: the size alone is refused
    EXPECT_EQ(error_of(ImageProcessor::template_matching_with_method(noise_patch({2, 1}, 6), wide, 0.8, "exact")),
              "Screenshot too large for template matching: 50000001 pixels (max 50M)");
}

TEST(MatchingSearch, ATemplateLargerThanTheScreenshotIsNotFound) {
    const cv::Mat screen = noise_patch({40, 40}, 7);
    for (const char* method : {"auto", "exact"}) {
        // With decoded pictures this is an answer and not an error. The searches that start from
        // encoded bytes or files refuse such a template by its header instead, as a later test
        // shows.
        const auto match = ImageProcessor::template_matching_with_method(noise_patch({80, 80}, 8), screen, 0.8, method);
        ASSERT_TRUE(match.has_value());
        EXPECT_FALSE(match->found);
        EXPECT_EQ(match->confidence, 0.0);
        EXPECT_EQ(match->x, 0);
        EXPECT_EQ(match->y, 0);
    }
}

// The search in memory applies the checks to what the files would hold and answers as the
// search on the files does.
TEST(MatchingSearch, InMemoryMatchesTheFileSearch) {
    Folder dir;
    test::UiScreen screen = test::ui_screen(12, kScreen);
    const cv::Mat templ = noise_patch({64, 48}, 9);
    templ.copyTo(screen.bgr(cv::Rect(700, 380, 64, 48)));
    std::vector<std::uint8_t> template_png;
    cv::imencode(".png", templ, template_png);
    const std::string template_path = (dir / "t.png").string();
    // The file gets the same encoded bytes that the search in memory receives, so a difference in
    // the answers could only come from the search.
    std::ofstream(template_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(template_png.data()), static_cast<std::streamsize>(template_png.size()));
    const std::string screen_path = png_file(dir / "s.png", screen.bgr);
    for (const char* method : {"auto", "exact"}) {
        const auto on_files = ImageProcessor::find_image_in_screenshot_with_method(template_path, screen_path, 0.8, method);
        const auto in_memory = ImageProcessor::find_image_in_memory(template_png, screen.bgr, 0.8, method);
        ASSERT_TRUE(on_files.has_value()) << on_files.error();
        ASSERT_TRUE(in_memory.has_value()) << in_memory.error();
        EXPECT_TRUE(in_memory->found);
        // 700 + 64 / 2 = 732 and 380 + 48 / 2 = 404.
        EXPECT_EQ(in_memory->x, 732);
        EXPECT_EQ(in_memory->y, 404);
        EXPECT_EQ(in_memory->x, on_files->x);
        EXPECT_EQ(in_memory->y, on_files->y);
        // The confidences must be equal to the last bit, which holds because the PNG files decode
        // to the same pixels.
        EXPECT_EQ(in_memory->confidence, on_files->confidence);
    }

    // A capture's BGRA pixels are searched as they are, with the same answer.
    cv::Mat bgra;
    cv::cvtColor(screen.bgr, bgra, cv::COLOR_BGR2BGRA);
    const auto from_bgra = ImageProcessor::find_image_in_memory(template_png, bgra, 0.8, "auto");
    ASSERT_TRUE(from_bgra.has_value()) << from_bgra.error();
    EXPECT_EQ(from_bgra->x, 732);
    EXPECT_EQ(from_bgra->y, 404);
    EXPECT_EQ(from_bgra->confidence,
              ImageProcessor::find_image_in_memory(template_png, screen.bgr, 0.8, "auto")->confidence);

    EXPECT_EQ(error_of(ImageProcessor::find_image_in_memory({}, screen.bgr, 0.8, "exact")), "Template file is empty");
    const std::vector<std::uint8_t> not_an_image(500, 'x');
    EXPECT_TRUE(error_of(ImageProcessor::find_image_in_memory(not_an_image, screen.bgr, 0.8, "exact"))
                    .starts_with("Failed to load image: "));

    // Pictures in memory are not held to the files' smallest sizes: a small flat
    // screenshot (a PNG under 1,000 bytes) with a template of a few dozen bytes is searched.
    cv::Mat small(40, 40, CV_8UC3, cv::Scalar(9, 9, 9));
    // The cut below starts 2 pixels left of and above this square, so the template holds both
    // tones and has the contrast a search demands.
    cv::rectangle(small, cv::Rect(10, 20, 3, 3), cv::Scalar(200, 200, 200), cv::FILLED);
    std::vector<std::uint8_t> small_png, tiny_png;
    cv::imencode(".png", small, small_png);
    cv::Mat tiny_grey;  // one channel keeps the file smallest
    cv::cvtColor(small(cv::Rect(8, 18, 7, 7)), tiny_grey, cv::COLOR_BGR2GRAY);
    cv::imencode(".png", tiny_grey, tiny_png);
    // Should the encoder ever write larger files, the case would no longer lie under the files'
    // minimums, and these two lines would say so. small_png serves only for this measurement.
    ASSERT_LT(small_png.size(), 1000u);
    ASSERT_LT(tiny_png.size(), 100u);
    const auto tiny = ImageProcessor::find_image_in_memory(tiny_png, small, 0.8, "exact");
    ASSERT_TRUE(tiny.has_value()) << tiny.error();
    EXPECT_TRUE(tiny->found);
    // The 7 × 7 cut begins at (8, 18), so the centre is 8 + 3 = 11 and 18 + 3 = 21.
    EXPECT_EQ(tiny->x, 11);
    EXPECT_EQ(tiny->y, 21);
}

// A template that cannot lie inside the screenshot is refused from its header, on files as
// in memory; so is one of more pixels than a screenshot may hold.
TEST(MatchingSearch, RefusesFromTheHeaderATemplateThatCannotFit) {
    Folder dir;
    const cv::Mat screen = noise_patch({40, 30}, 7);
    const std::string screen_path = png_file(dir / "s.png", screen);
    struct Row {
        const char* extension;
        cv::Size size;
    };
    // Sizes are width by height against 40 × 30: one pixel too wide, one too high, too large both
    // ways, and too wide but low. Each format stores its size differently, so each needs its own
    // row.
    for (const Row& row : {Row{".png", {41, 10}}, Row{".jpg", {10, 31}}, Row{".bmp", {50, 50}}, Row{".webp", {60, 5}}}) {
        SCOPED_TRACE(row.extension);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(cv::imencode(row.extension, noise_patch(row.size, 8), bytes));
        const std::string expected = "Template image (" + std::to_string(row.size.width) + "x" +
                                     std::to_string(row.size.height) + ") is larger than the searched picture (40x30)";
        EXPECT_EQ(error_of(ImageProcessor::find_image_in_memory(bytes, screen, 0.8, "auto")), expected);
        const std::string path = (dir / (std::string("t") + row.extension)).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(error_of(ImageProcessor::find_image_in_screenshot_with_method(path, screen_path, 0.8, "exact")), expected);
    }
    // Only the header of a 10000 × 6000 picture: 60,000,000 pixels.
    std::vector<std::uint8_t> header = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                                        'R',  0,   0,   0x27, 0x10, 0,    0,    0x17, 0x70, 8, 2, 0,  0,   0};
    // The sizes are big-endian: 0x2710 is 10000 and 0x1770 is 6000. Zeros follow in place of
    // picture data, so the size can only have been read from the header.
    header.resize(200, 0);
    // This picture would not fit into 40 × 30 either, so the text also fixes that the number of
    // pixels is checked before the fit.
    EXPECT_EQ(error_of(ImageProcessor::find_image_in_memory(header, screen, 0.8, "exact")),
              "Template image too large: 10000x6000 pixels (max 50M pixels)");
}

}  // namespace
}  // namespace velto::vision::matching
