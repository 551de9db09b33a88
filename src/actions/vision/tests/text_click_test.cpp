/*
 * Checks the text branch of the conditional click at two levels. The conversion tests feed JSON
 * straight to convert_to_conditional_click_parameters and compare fields, so they need no screen.
 * The arm tests paint a word into a fake 1920 by 1080 screen, dispatch a conditional_click action
 * through a catalogue and read the mouse events back from the fake input. Those runs pass through
 * dispatch, conversion, text recognition and clicking together, so the clicked pixel is bounded or
 * compared, not fixed.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <vector>

#include "actions/arms.hpp"
#include "actions/vision/text_click.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"

namespace velto::actions::vision {
namespace {

using nlohmann::json;
using velto::vision::ocr_click::SearchArea;

TEST(TextClickConversion, KeysAreReadByTheirRules) {
    auto p = convert_to_conditional_click_parameters(json::parse(R"({
        "searchText": "ok", "search_text": "other", "x": -10, "y": 4,
        "captureX": 1.5, "capture_x": 7, "captureY": 9, "captureWidth": 18446744073709551615,
        "capture_height": 4294967297, "searchArea": {"area": {"x": 5}}, "language": "fra",
        "confidenceThreshold": "0.9", "confidence_threshold": 0.6, "advancedType": "image"})"));
    ASSERT_TRUE(p) << p.error().to_string();
    EXPECT_EQ(p->search_text, "ok");
    EXPECT_EQ(p->x, -10);
    EXPECT_EQ(p->capture_x, std::nullopt) << "the first present key decides, a fraction counts as missing";
    EXPECT_EQ(p->capture_y, 9);
    EXPECT_EQ(p->capture_width, std::nullopt) << "above the signed 64-bit range";
    EXPECT_EQ(p->capture_height, 1) << "the low 32 bits";
    // The inner record names only x; the other three values fall back to 0 and do not void the
    // area.
    EXPECT_EQ(p->search_area, (SearchArea{{5, 0, 0, 0}}));
    EXPECT_EQ(p->language, "fra");
    // The string "0.9" under the camelCase key decides and is not a number, so the valid 0.6 under
    // the other spelling is not consulted.
    EXPECT_EQ(p->confidence_threshold, std::nullopt);
    EXPECT_EQ(p->advanced_type, "image");

    auto defaults = convert_to_conditional_click_parameters(json::parse(R"({"x": 0, "y": 0,
        "searchArea": "nope", "search_area": {"area": {"x": 1, "y": 2, "width": 3, "height": 4}}})"));
    ASSERT_TRUE(defaults);
    // The string under searchArea is present, so the complete rectangle under search_area is not
    // looked at.
    EXPECT_EQ(defaults->search_area, std::nullopt);
    EXPECT_EQ(defaults->search_text, "");
    EXPECT_EQ(defaults->advanced_type, "text");
    EXPECT_EQ(defaults->language, std::nullopt);
}

// The editor's search zone may be an area record or the bare rectangle of one.
TEST(TextClickConversion, ASearchAreaIsARecordOrABareRectangle) {
    struct Row {
        const char* params;
        std::optional<SearchArea> area;
    };
    // The third row lacks width and height, which are what mark a bare rectangle, so it gives no
    // area instead of a zero-sized one.
    const Row rows[] = {
        {R"({"x": 0, "y": 0, "searchArea": {"area": {"x": 1, "y": 2, "width": 3, "height": 4}, "dataUrl": ""}})",
         SearchArea{{1, 2, 3, 4}}},
        {R"({"x": 0, "y": 0, "searchArea": {"x": 10, "y": 20, "width": 300, "height": 200}})",
         SearchArea{{10, 20, 300, 200}}},
        {R"({"x": 0, "y": 0, "searchArea": {"x": 10, "y": 20}})", std::nullopt},
        {R"({"x": 0, "y": 0, "searchArea": null})", std::nullopt},
    };
    for (const Row& row : rows) {
        auto p = convert_to_conditional_click_parameters(json::parse(row.params));
        ASSERT_TRUE(p) << row.params;
        EXPECT_EQ(p->search_area, row.area) << row.params;
    }
}

TEST(TextClickConversion, MissingOffsetsAreNamedXFirst) {
    struct Row {
        json params;
        std::string missing;
    };
    // An empty map lacks both offsets and reports x, which shows the order of the checks. A
    // fraction, a numeric string and a null count as missing.
    const std::vector<Row> rows = {
        {json::object(), "x"}, {{{"x", 3.5}, {"y", 1}}, "x"},     {{{"x", "3"}, {"y", 1}}, "x"},
        {{{"x", 3}}, "y"},     {{{"x", 3}, {"y", nullptr}}, "y"},
    };
    for (const Row& row : rows) {
        auto p = convert_to_conditional_click_parameters(row.params);
        ASSERT_FALSE(p) << row.params.dump();
        EXPECT_EQ(p.error().to_string(),
                  "System Error: Failed to initialize input system: Missing required parameter: " + row.missing);
    }
}

// The macro action reads the screen, finds the word and clicks it, offsets added.
TEST(TextClickArm, AConditionalClickActionClicksTheWord) {
    platform::fake::FakePlatform fake;
    platform::ScreenImage screen{1920, 1080, platform::PixelLayout::Bgra, 1920 * 4, {}};
    screen.pixels.assign(screen.stride * 1080, 255);
    // The matrix wraps screen.pixels without copying, so putText draws into the screen itself. The
    // drawing has to be finished before the screen is moved into the fake.
    cv::Mat mat(1080, 1920, CV_8UC4, screen.pixels.data(), screen.stride);
    cv::putText(mat, "CONTINUE", {900, 500}, cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(0, 0, 0, 255), 3, cv::LINE_AA);
    int baseline = 0;
    // putText places the text's bottom-left corner at (900, 500); the size and baseline measured
    // with the same font, scale and thickness give the box the click must fall in.
    const cv::Size size = cv::getTextSize("CONTINUE", cv::FONT_HERSHEY_SIMPLEX, 1.6, 3, &baseline);
    fake.screen_capture().set_screen(std::move(screen));

    engine::Catalogue catalogue;
    attach_action_arms(catalogue);
    engine::RunContext context{catalogue};
    context.platform = &fake.platform;
    engine::MacroAction action;
    action.action_type = "conditional_click";
    // The screen shows capitals and the search is lower case, so the match must ignore case to
    // pass.
    action.parameters = {{"searchText", "continue"}, {"x", 5}, {"y", -5}};
    auto done = catalogue.dispatch(action, context);
    ASSERT_TRUE(done) << done.error().to_string();
    const auto entries = fake.input->entries();
    ASSERT_EQ(entries.size(), 3u);
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(entries[0].c_str(), "move %d %d", &x, &y), 2) << entries[0];
    // Taking the offsets off again, 5 from x and -5 from y, gives the point inside the word before
    // they were added.
    EXPECT_GE(x - 5, 900);
    EXPECT_LE(x - 5, 900 + size.width);
    EXPECT_GE(y + 5, 500 - size.height);
    EXPECT_LE(y + 5, 500 + baseline);
    EXPECT_EQ(entries[1], "press left");
    EXPECT_EQ(entries[2], "release left");
}

// The position section's random offset moves the click from the word found, as it does for
// an image: with both bounds equal the draw is fixed, so the two runs differ by exactly it.
TEST(TextClickArm, TheRandomOffsetMovesTheClick) {
    platform::fake::FakePlatform fake;
    platform::ScreenImage screen{1920, 1080, platform::PixelLayout::Bgra, 1920 * 4, {}};
    screen.pixels.assign(screen.stride * 1080, 255);
    cv::Mat mat(1080, 1920, CV_8UC4, screen.pixels.data(), screen.stride);
    cv::putText(mat, "CONTINUE", {900, 500}, cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(0, 0, 0, 255), 3, cv::LINE_AA);
    fake.screen_capture().set_screen(std::move(screen));

    engine::Catalogue catalogue;
    attach_action_arms(catalogue);
    engine::RunContext context{catalogue};
    context.platform = &fake.platform;
    engine::MacroAction action;
    action.action_type = "conditional_click";
    action.parameters = {{"searchText", "continue"}, {"x", 0}, {"y", 0}};
    ASSERT_TRUE(catalogue.dispatch(action, context));
    action.parameters.update({{"enableRandomOffset", true},
                              {"randomOffsetMinX", 7},
                              {"randomOffsetMaxX", 7},
                              {"randomOffsetMinY", -3},
                              {"randomOffsetMaxY", -3}});
    auto done = catalogue.dispatch(action, context);
    ASSERT_TRUE(done) << done.error().to_string();
    const auto entries = fake.input->entries();
    // The fake keeps logging across both dispatches, three events each, so the second move is
    // entry 3.
    ASSERT_EQ(entries.size(), 6u);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(entries[0].c_str(), "move %d %d", &x0, &y0), 2) << entries[0];
    ASSERT_EQ(std::sscanf(entries[3].c_str(), "move %d %d", &x1, &y1), 2) << entries[3];
    // Both runs read the same picture, so the word's position cancels out in the difference.
    EXPECT_EQ(x1 - x0, 7);
    EXPECT_EQ(y1 - y0, -3);
}

}  // namespace
}  // namespace velto::actions::vision
