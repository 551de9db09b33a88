/*
 * Checks the image click in three stages: the conversion of the editor's parameters, the random
 * offset, and a whole click on the fake platform. The conversion tests are tables that name either
 * the expected error or the expected field values. ScriptedTiming replaces the random source for
 * the offset test. The last test paints a template into a fake screen, passes the same pixels as a
 * base64 PNG and reads the resulting pointer actions back from the fake input.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "actions/vision/image_click.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"
#include "vision/search/image_search.hpp"

namespace velto::actions::vision {
namespace {

using nlohmann::json;

// Adds the prefix that to_string puts before input-initialisation details, so the rows hold just
// the part that differs.
std::string init_text(const std::string& details) { return "System Error: Failed to initialize input system: " + details; }

// The rows also fix the order of the checks: template, then x, then y. A "selectedImage" that is
// present but is bare text fails at once, even though the "capturedImage" beside it is usable. An
// x of 3.5 is reported as missing, while -10 is accepted.
TEST(ImageClickConversion, TemplateKeysAndTheirFailures) {
    const json url = {{"dataUrl", "data:image/png;base64,QUJD"}};
    struct Row {
        json params;
        std::string error;      // empty: converts
        std::string template_;  // the template taken
    };
    const std::vector<Row> rows = {
        {json::object(), init_text("No image data found (selectedImage/capturedImage required)"), ""},
        {{{"selectedImage", "data:image/png;base64,QUJD"}, {"capturedImage", url}, {"x", 1}, {"y", 2}},
         init_text("Missing dataUrl in selectedImage"),
         ""},
        {{{"selectedImage", {{"data_url", "S"}}}, {"x", 1}, {"y", 2}}, "", "S"},
        {{{"selected_image", {{"dataUrl", "s"}}}, {"capturedImage", url}, {"x", 1}, {"y", 2}}, "", "s"},
        {{{"capturedImage", {{"url", "C"}}}, {"x", 1}, {"y", 2}}, init_text("Missing dataUrl in capturedImage"), ""},
        {{{"captured_image", {{"dataUrl", "C"}}}, {"x", 1}, {"y", 2}}, "", "C"},
        {{{"y", 2}}, init_text("No image data found (selectedImage/capturedImage required)"), ""},  // template first
        {{{"capturedImage", url}, {"y", 2}}, init_text("Missing required parameter: x"), ""},
        {{{"capturedImage", url}, {"x", 3.5}, {"y", 2}}, init_text("Missing required parameter: x"), ""},
        {{{"capturedImage", url}, {"x", -10}}, init_text("Missing required parameter: y"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.params.dump());
        auto p = convert_to_image_recognition_parameters(row.params);
        if (row.error.empty()) {
            ASSERT_TRUE(p.has_value()) << p.error().to_string();
            EXPECT_EQ(p->template_image_data, row.template_);
        } else {
            // An unexpected success compares as empty text, so the row fails with a readable
            // message and error() is not called on a result that holds a value.
            EXPECT_EQ(p ? std::string() : p.error().to_string(), row.error);
        }
    }
}

TEST(ImageClickConversion, DefaultsNumbersAndTheSearchArea) {
    // Holds just what the conversion requires, so every other field checked below shows its
    // default.
    const json base = {{"capturedImage", {{"dataUrl", "T"}}}, {"x", -10}, {"y", 4}};
    auto defaults = convert_to_image_recognition_parameters(base);
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(defaults->confidence_threshold, 0.75f);
    EXPECT_EQ(defaults->match_method, "exact");
    EXPECT_EQ(defaults->recognition_mode, "auto");
    EXPECT_EQ(defaults->image_source, "file");
    EXPECT_EQ(defaults->x, -10);
    EXPECT_FALSE(defaults->search_area.has_value());

    struct Row {
        json extra;
        float confidence;
        std::optional<velto::vision::search::SearchArea> area;
    };
    // A camelCase key that is present but unusable hides the snake_case one: the text "0.9" gives
    // the default 0.75, not 0.6. An incomplete or non-object search area converts without an error
    // and leaves no area.
    const std::vector<Row> rows = {
        {{{"confidenceThreshold", "0.9"}, {"confidence_threshold", 0.6}}, 0.75f, {}},  // the camelCase key decides
        {{{"confidenceThreshold", 1}}, 1.0f, {}},
        {{{"confidence_threshold", 0.6}}, 0.6f, {}},
        {{{"imageSearchArea", {{"area", {{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}}}}},
         0.75f,
         velto::vision::search::SearchArea{{1, 2, 3, 4}}},
        {{{"imageSearchArea", {{"x", 5}, {"y", 6}, {"width", 7}, {"height", 8}}}},
         0.75f,
         velto::vision::search::SearchArea{{5, 6, 7, 8}}},
        {{{"imageSearchArea", {{"x", 5}, {"y", 6}}}}, 0.75f, {}},
        {{{"imageSearchArea", "all"}}, 0.75f, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extra.dump());
        json params = base;
        // Adds the row's keys to a copy, so no row sees the keys of an earlier one.
        params.update(row.extra);
        auto p = convert_to_image_recognition_parameters(params);
        ASSERT_TRUE(p.has_value()) << p.error().to_string();
        EXPECT_EQ(p->confidence_threshold, row.confidence);
        EXPECT_EQ(p->search_area, row.area);
    }
}

// Makes the draw predictable by returning the upper bound, and records each pair of bounds so a
// test can tell whether a draw took place at all.
class ScriptedTiming : public input::mouse::Timing {
public:
    void sleep_ms(std::uint32_t) override {}
    int uniform(int a, int b) override {
        asked.emplace_back(a, b);
        return b;
    }
    std::vector<std::pair<int, int>> asked;
};

// With the switch off, the bounds -4 and 4 are ignored and nothing is drawn. With it on, x draws
// from (-4, 4) and the script answers 4.
TEST(ImageClickConversion, RandomOffsetOfThePositionSection) {
    ScriptedTiming timing;
    const json off = {{"enableRandomOffset", false}, {"randomOffsetMinX", -4}, {"randomOffsetMaxX", 4}};
    EXPECT_EQ(random_offset_of(off, timing).x, 0);
    EXPECT_TRUE(timing.asked.empty());
    const json on = {{"enableRandomOffset", true},
                     {"randomOffsetMinX", -4},
                     {"randomOffsetMaxX", 4},
                     {"random_offset_min_y", 2},
                     {"random_offset_max_y", 2}};
    const RandomOffset offset = random_offset_of(on, timing);
    EXPECT_EQ(offset.x, 4);
    EXPECT_EQ(offset.y, 2);
    // Only the x draw is recorded: y has equal bounds of 2 and gets that value without asking the
    // timing. The y bounds also show that the snake_case keys are read.
    EXPECT_EQ(timing.asked, (std::vector<std::pair<int, int>>{{-4, 4}}));
}

// A run's image click: the fake desktop holds the template at (600, 300); the pointer goes
// to its centre plus the offsets and the fixed random offset.
TEST(ImageClickRun, ClicksTheCentrePlusTheOffsets) {
    platform::fake::FakePlatform fake;
    // cv::Mat takes rows before columns, so the template is 40 wide and 30 high.
    cv::Mat templ(30, 40, CV_8UC3);
    cv::randu(templ, 0, 256);
    platform::ScreenImage screen;
    screen.width = 1920;
    screen.height = 1080;
    screen.stride = 1920 * 4;
    screen.pixels.assign(screen.stride * 1080, 200);
    // The Mat wraps the screen's own buffer without copying, so the drawing below lands in
    // screen.pixels. It all has to happen before the screen is moved into the fake.
    cv::Mat view(1080, 1920, CV_8UC4, screen.pixels.data());
    // Noise around the template leaves it a single exact match; a flat background would test the
    // search less.
    cv::randu(view, 0, 256);
    // The target region already has the right size and type, so OpenCV writes into it in place
    // instead of allocating a new image.
    cv::cvtColor(templ, view(cv::Rect(600, 300, 40, 30)), cv::COLOR_BGR2BGRA);
    fake.screen_capture().set_screen(std::move(screen));
    std::vector<std::uint8_t> png;
    // PNG is lossless, so the decoded template equals the pixels on the screen and the confidence
    // can reach 1.000.
    cv::imencode(".png", templ, png);
    std::string b64;
    {
        static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        // Base64 by hand: three bytes form 24 bits, written as four 6-bit characters. Missing
        // bytes count as zero and their characters become '=', so a last group of one byte ends in
        // "==".
        for (std::size_t i = 0; i < png.size(); i += 3) {
            std::uint32_t v = png[i] << 16;
            if (i + 1 < png.size()) v |= png[i + 1] << 8;
            if (i + 2 < png.size()) v |= png[i + 2];
            b64 += alphabet[(v >> 18) & 63];
            b64 += alphabet[(v >> 12) & 63];
            b64 += i + 1 < png.size() ? alphabet[(v >> 6) & 63] : '=';
            b64 += i + 2 < png.size() ? alphabet[v & 63] : '=';
        }
    }
    engine::MacroAction action;
    action.action_type = "conditional_click";
    action.parameters = {{"advanced_type", "image"},
                         {"selectedImage", {{"dataUrl", "data:image/png;base64," + b64}}},
                         {"x", 5},
                         {"y", -5},
                         {"enableRandomOffset", true},
                         {"randomOffsetMinX", 3},
                         {"randomOffsetMaxX", 3},
                         {"randomOffsetMinY", 0},
                         {"randomOffsetMaxY", 0}};
    engine::Catalogue catalogue;
    engine::RunContext context{catalogue};
    context.platform = &fake.platform;
    // Calls the branch directly instead of dispatching, which is why the catalogue needs no arms.
    auto done = run_image_click(action, context);
    ASSERT_TRUE(done.has_value()) << done.error().to_string();
    // The centre is (600 + 20, 300 + 15) = (620, 315). Adding the offsets 5 and -5 and the random
    // offset 3 and 0 gives (628, 310).
    EXPECT_EQ(done->message, "Image found and clicked at (628, 310) with confidence 1.000");
    EXPECT_EQ(fake.input->entries(), (std::vector<std::string>{"move 628 310", "press left", "release left"}));
}

}  // namespace
}  // namespace velto::actions::vision
