/*
 * Checks the text click end to end against a fake desktop: words are painted into a 1920 by 1080
 * picture, the real tesseract reads the capture, and the fake input's journal shows where the
 * click went. paint_words also returns the box of each word, so a test can check that the click
 * landed inside the right one. The tests that click need tesseract on PATH; the table and
 * parameter tests call their function directly with text and need neither a screen nor the
 * program.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.hpp"
#include "temp_dir.hpp"
#include "vision/ocr_click/ocr_click.hpp"

namespace velto::vision::ocr_click {
namespace {

using platform::fake::FakePlatform;

// Drawing and measuring share these two values; if they differed, the boxes would no longer fit
// the painted words.
constexpr double kScale = 1.6;
constexpr int kThickness = 3;

// Edges in desktop pixels. The tests count a click on an edge as inside.
struct Box {
    int left, top, right, bottom;
};

// White desktop with black words; the box each word covers.
std::vector<Box> paint_words(FakePlatform& fake, const std::vector<std::pair<std::string, cv::Point>>& words) {
    platform::ScreenImage screen{1920, 1080, platform::PixelLayout::Bgra, 1920 * 4, {}};
    // 255 in each byte makes white and sets the alpha byte as well; four bytes a pixel give rows
    // of 7680 bytes.
    screen.pixels.assign(screen.stride * 1080, 255);
    // The matrix borrows the vector's memory, so putText draws straight into the screen's pixels.
    // The vector must not be resized while the matrix is in use.
    cv::Mat mat(1080, 1920, CV_8UC4, screen.pixels.data(), screen.stride);
    std::vector<Box> boxes;
    for (const auto& [text, at] : words) {
        cv::putText(mat, text, at, cv::FONT_HERSHEY_SIMPLEX, kScale, cv::Scalar(0, 0, 0, 255), kThickness, cv::LINE_AA);
        int baseline = 0;
        const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, kScale, kThickness, &baseline);
        // OpenCV places text by the left end of its baseline, so the letters rise from at.y by
        // size.height, and tails may reach below it by baseline.
        boxes.push_back({at.x, at.y - size.height, at.x + size.width, at.y + baseline});
    }
    // Handed over only after the last word is drawn, since the matrix points into these pixels.
    fake.screen_capture().set_screen(std::move(screen));
    return boxes;
}

// The setup keeps a raw pointer to the fake's screen capture, so the fake must outlive it. Nothing
// is masked unless a test sets it.
TextClickSetup setup_over(FakePlatform& fake, const test::TempDir& temp) {
    ocr::OcrSetup ocr = ocr::find_setup(temp / "languages");
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function with a
    // result does not allow.
    EXPECT_FALSE(ocr.program.empty()) << "tesseract is not on PATH";
    return TextClickSetup{screenshots::screen_source(&fake.platform), ocr, temp.path(), {}};
}

// The optional fields stay unset, so each test fills in only those it is about.
ConditionalClickParameters text_click(std::string text, std::int32_t dx = 0, std::int32_t dy = 0) {
    ConditionalClickParameters p;
    p.advanced_type = "text";
    p.search_text = std::move(text);
    p.x = dx;
    p.y = dy;
    return p;
}

// The one "move X Y" of the journal, and that a click followed it.
cv::Point clicked_at(const FakePlatform& fake) {
    const auto entries = fake.input->entries();
    EXPECT_EQ(entries.size(), 3u);
    // EXPECT lets the function run on, so this return keeps the indexing below within bounds. The
    // point (-1, -1) lies outside the painted boxes, so the caller's checks fail too.
    if (entries.size() != 3) return {-1, -1};
    EXPECT_EQ(entries[1], "press left");
    EXPECT_EQ(entries[2], "release left");
    int x = 0, y = 0;
    EXPECT_EQ(std::sscanf(entries[0].c_str(), "move %d %d", &x, &y), 2) << entries[0];
    return {x, y};
}

// The search is in lower case and the painted word in capitals, with APPLE as a second word that
// must not be taken. The click is checked against a range because tesseract's own box need not
// match the painted one to the pixel.
TEST(OcrClickTest, ClicksInsideTheWordOnThePrimaryScreen) {
    FakePlatform fake;
    test::TempDir temp;
    const auto boxes = paint_words(fake, {{"APPLE", {300, 300}}, {"SUBMIT", {1200, 800}}});
    auto done =
        execute_conditional_click(text_click("submit"), setup_over(fake, temp), input::mouse::hands_of(&fake.platform));
    ASSERT_TRUE(done) << done.error().to_string();
    const cv::Point at = clicked_at(fake);
    EXPECT_GE(at.x, boxes[1].left);
    EXPECT_LE(at.x, boxes[1].right);
    EXPECT_GE(at.y, boxes[1].top);
    EXPECT_LE(at.y, boxes[1].bottom);
    // The message quotes the search text as the caller wrote it and the very point found in the
    // journal.
    EXPECT_EQ(done->message, "Linux conditional click successful - found 'submit' at (" + std::to_string(at.x) + ", " +
                                 std::to_string(at.y) + ")");
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())) << "the screenshot handed to tesseract is removed";
}

TEST(OcrClickTest, AnAreaMovesTheWordBackToScreenPlacesAndAddsTheOffsets) {
    FakePlatform fake;
    test::TempDir temp;
    const auto boxes = paint_words(fake, {{"SUBMIT", {100, 100}}, {"SUBMIT", {800, 600}}});
    ConditionalClickParameters p = text_click("Submit", 3, -2);
    // The area spans x 600 to 1300 and y 450 to 750, so it holds only the second SUBMIT. That
    // word's baseline starts at (200, 150) within the capture, and the area's corner must be added
    // back to reach (800, 600).
    p.search_area = SearchArea{{600, 450, 700, 300}};
    auto done = execute_conditional_click(p, setup_over(fake, temp), input::mouse::hands_of(&fake.platform));
    ASSERT_TRUE(done) << done.error().to_string();
    // Takes the caller's offsets off again: a word centre of (880, 580) would be clicked at (883,
    // 578) and compared as (880, 580).
    const cv::Point at = clicked_at(fake) - cv::Point(3, -2);
    EXPECT_GE(at.x, boxes[1].left);
    EXPECT_LE(at.x, boxes[1].right);
    EXPECT_GE(at.y, boxes[1].top);
    EXPECT_LE(at.y, boxes[1].bottom);
    ASSERT_FALSE(fake.screen_capture().captures().empty());
    EXPECT_EQ(fake.screen_capture().captures().back(), (platform::ScreenRect{600, 450, 700, 300}));
}

// A rectangle at the desktop's corner is captured like any other.
TEST(OcrClickTest, ARectangleAtTheCornerIsCaptured) {
    FakePlatform fake;
    test::TempDir temp;
    paint_words(fake, {{"CORNER", {50, 100}}});
    ConditionalClickParameters p = text_click("corner");
    // Zero is a set value here, distinct from an optional left empty.
    p.capture_x = 0;
    p.capture_y = 0;
    p.capture_width = 500;
    p.capture_height = 200;
    auto done = execute_conditional_click(p, setup_over(fake, temp), input::mouse::hands_of(&fake.platform));
    ASSERT_TRUE(done) << done.error().to_string();
    EXPECT_EQ(fake.screen_capture().captures().back(), (platform::ScreenRect{0, 0, 500, 200}));
}

// The error keeps the capital of the search text although matching ignores case. The scratch
// folder must be empty after a failed search as well.
TEST(OcrClickTest, TextNotOnTheScreenIsTheFrenchErrorAndNoClick) {
    FakePlatform fake;
    test::TempDir temp;
    paint_words(fake, {{"APPLE", {300, 300}}});
    auto done =
        execute_conditional_click(text_click("Banana"), setup_over(fake, temp), input::mouse::hands_of(&fake.platform));
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().to_string().find("Texte 'Banana' non trouvé sur l'écran"), std::string::npos);
    EXPECT_TRUE(fake.input->entries().empty());
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(OcrClickTest, BadLanguagesAreRefusedBeforeAnythingRuns) {
    FakePlatform fake;
    test::TempDir temp;
    paint_words(fake, {{"APPLE", {300, 300}}});
    // The word apple is on the screen, so a language let through by mistake could end in a click.
    // The journal gathers entries over the whole loop, which is why one check after it covers each
    // language.
    for (const char* language : {"../../../tmp/x", "eng/", "", "xyz"}) {
        ConditionalClickParameters p = text_click("apple");
        p.language = language;
        auto done = execute_conditional_click(p, setup_over(fake, temp), input::mouse::hands_of(&fake.platform));
        ASSERT_FALSE(done) << language;
        EXPECT_NE(done.error().to_string().find("language"), std::string::npos) << done.error().to_string();
    }
    EXPECT_TRUE(fake.input->entries().empty());
}

TEST(OcrClickTest, TheFirstWordRowHoldingTheTextWins) {
    const std::string header =
        "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n";
    struct Case {
        std::string rows;
        std::string search;
        std::optional<Point> expected;
    };
    // The centre is left + width / 2 and top + height / 2 in whole numbers. Book holds "ok" and
    // comes before the exact OK, giving 10 + 15 = 25 and 20 + 20 = 40. The level 4 row is passed
    // over, and 7, 8, 3, 5 give (7 + 1, 8 + 2). The width "abc" counts as 0, so x stays 10, and É
    // matches é. Signs are read: -20 + 41 / 2 = 0. A row without the text column is no match.
    const std::vector<Case> cases = {
        {"5\t1\t1\t1\t1\t1\t10\t20\t30\t40\t90\tBook\r\n5\t1\t1\t1\t1\t2\t100\t20\t30\t40\t90\tOK\n", "ok", Point{25, 40}},
        {"4\t1\t1\t1\t1\t0\t0\t0\t500\t50\t-1\t\n5\t1\t1\t1\t1\t1\t10\t20\t30\t40\t90\t\n5\t1\t1\t1\t1\t2\t7\t8\t3\t5\t90\tx\n",
         "", Point{8, 10}},
        {"5\t1\t1\t1\t1\t1\t10\t20\tabc\t41\t90\tÉcole\n", "éco", Point{10, 40}},
        {"5\t1\t1\t1\t1\t1\t+10\t-20\t31\t41\t90\tfoo\n", "foo", Point{25, 0}},
        {"5\t1\t1\t1\t1\t1\t10\t20\t30\t40\t90\n", "", std::nullopt},
        {"5\t1\t1\t1\t1\t1\t10\t20\t30\t40\t90\tapple\n", "pear", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(find_text_in_table(header + c.rows, c.search), c.expected) << c.rows;
}

// A word shown in one of Velto's own windows (the editor's "Text to find" field) is not
// read there: the word in the other program's window is clicked.
TEST(OcrClickTest, VeltosOwnWindowsAreLeftOut) {
    FakePlatform fake;
    test::TempDir temp;
    const auto boxes = paint_words(fake, {{"SUBMIT", {200, 200}}, {"SUBMIT", {1200, 800}}});
    TextClickSetup setup = setup_over(fake, temp);
    // The mask spans x 150 to 550 and y 120 to 270, round the first SUBMIT, which would otherwise
    // be the earlier match.
    setup.masked = [] { return std::vector<platform::ScreenRect>{{150, 120, 400, 150}}; };
    auto done = execute_conditional_click(text_click("submit"), setup, input::mouse::hands_of(&fake.platform));
    ASSERT_TRUE(done) << done.error().to_string();
    const cv::Point at = clicked_at(fake);
    EXPECT_GE(at.x, boxes[1].left);
    EXPECT_LE(at.x, boxes[1].right);

    // With the whole desktop masked the search ends in the ordinary not-found error. clicked_at
    // cannot serve after this second run, because the journal still holds the first click's three
    // entries.
    setup.masked = [] { return std::vector<platform::ScreenRect>{{0, 0, 1920, 1080}}; };
    auto nothing = execute_conditional_click(text_click("submit"), setup, input::mouse::hands_of(&fake.platform));
    ASSERT_FALSE(nothing);
    EXPECT_NE(nothing.error().to_string().find("Texte 'submit' non trouvé sur l'écran"), std::string::npos);
}

TEST(OcrClickTest, ParametersReadTheirKeysAndRefuseMissingOnes) {
    // A null language reads as unset, and the whole number 1 is accepted for a float threshold.
    // The search rectangle sits one level down, under its own area key.
    auto read = read_conditional_click_parameters(nlohmann::json::parse(
        R"({"advanced_type":"text","search_text":"ok","x":-3,"y":4,"language":null,"confidence_threshold":1,
            "search_area":{"area":{"x":1,"y":2,"width":3,"height":4}}})"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->x, -3);
    EXPECT_FALSE(read->language);
    EXPECT_EQ(read->confidence_threshold, 1.0f);
    EXPECT_EQ(read->search_area, (SearchArea{{1, 2, 3, 4}}));
    auto missing = read_conditional_click_parameters(nlohmann::json::parse(R"({"advanced_type":"text","x":1,"y":2})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "missing field `search_text`");
    // The error of the nested read comes out unchanged, naming the inner field and not
    // search_area.
    auto no_area = read_conditional_click_parameters(
        nlohmann::json::parse(R"({"advanced_type":"t","search_text":"","x":1,"y":2,"search_area":{}})"));
    ASSERT_FALSE(no_area);
    EXPECT_EQ(no_area.error(), "missing field `area`");
}

}  // namespace
}  // namespace velto::vision::ocr_click
