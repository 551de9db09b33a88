// Every method name on screens of application windows: each template that is on the screen
// is found within a pixel of its centre, as cut and after a JPEG round trip, and no
// template that is not on the screen is found, look-alikes included (the same button with
// another label, the same line with other words, the same title with another name, a key
// of the keypad with a character it does not have, a photo or icon of another screen).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app_screen.hpp"
#include "vision/matching/image_processor.hpp"

namespace velto::vision::matching {
namespace {

using test::AppPainter;
using test::AppScreen;
using test::Item;
using test::Kind;

cv::Rect with_margin(const cv::Rect& r, const cv::Mat& screen) {
    return cv::Rect(r.x - 3, r.y - 3, r.width + 6, r.height + 6) & cv::Rect(0, 0, screen.cols, screen.rows);
}

std::vector<std::uint8_t> encode(const cv::Mat& picture, const char* extension, std::vector<int> options = {}) {
    std::vector<std::uint8_t> bytes;
    cv::imencode(extension, picture, bytes, options);
    return bytes;
}

struct Case {
    std::string what;
    std::vector<std::uint8_t> bytes;
    bool present;
    cv::Point centre;
};

// The first `count` items of a kind.
std::vector<Item> of_kind(const AppScreen& s, Kind kind, std::size_t count) {
    std::vector<Item> out;
    for (const Item& item : s.items)
        if (item.kind == kind && out.size() < count) out.push_back(item);
    return out;
}

// Two windows side by side, the second with the keypad.
const cv::Size kScreen{1280, 400};

struct Corpus {
    AppScreen screen;
    std::vector<Case> cases;
};

Corpus make_corpus() {
    AppPainter painter(27);
    Corpus c{painter.screen(kScreen), {}};
    const AppScreen other = AppPainter(2027).screen(kScreen);
    const cv::Mat& shown = c.screen.bgr;

    auto present = [&](const Item& item, const std::string& what) {
        const cv::Rect r = with_margin(item.rect, shown);
        const cv::Mat cut = shown(r).clone();
        const cv::Point centre(r.x + r.width / 2, r.y + r.height / 2);
        c.cases.push_back({what + " (PNG)", encode(cut, ".png"), true, centre});
        c.cases.push_back({what + " (JPEG)", encode(cut, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 90}), true, centre});
    };
    // A look-alike drawn where the item is, on a copy of the screen, and cut from there.
    auto redrawn = [&](const Item& item, const std::string& what, auto draw) {
        cv::Mat copy = shown.clone();
        draw(copy, item.rect);
        c.cases.push_back({what, encode(copy(with_margin(item.rect, shown)).clone(), ".png"), false, {}});
    };
    auto elsewhere = [&](const Item& item, const std::string& what) {
        c.cases.push_back({what, encode(other.bgr(with_margin(item.rect, other.bgr)).clone(), ".png"), false, {}});
    };

    int n = 0;
    for (const Item& item : of_kind(c.screen, Kind::Button, 6)) {
        present(item, "button '" + item.text + "'");
        const std::string label = painter.word(static_cast<int>(item.text.size()));
        redrawn(item, "button '" + item.text + "' relabelled '" + label + "'",
                [&](cv::Mat& img, const cv::Rect& r) { AppPainter::button(img, r, label); });
    }
    for (const Item& item : of_kind(c.screen, Kind::Key, 16)) {
        // "7" is there; "%" on the same key is not.
        const std::string label = item.text == "7" ? "%" : item.text == "/" ? "C" : item.text == "=" ? "x" : "";
        if (!label.empty()) {
            present(item, "key '" + item.text + "'");
            redrawn(item, "key '" + item.text + "' as '" + label + "'",
                    [&](cv::Mat& img, const cv::Rect& r) { AppPainter::key(img, r, label); });
        }
    }
    for (const Item& item : of_kind(c.screen, Kind::Line, 5)) {
        present(item, "line '" + item.text + "'");
        const std::string text = painter.words(4);
        redrawn(item, "line '" + item.text + "' as '" + text + "'",
                [&](cv::Mat& img, const cv::Rect& r) { AppPainter::line(img, r, text); });
    }
    for (const Item& item : of_kind(c.screen, Kind::Title, 2)) {
        present(item, "title '" + item.text + "'");
        const std::string text = painter.words(2);
        redrawn(item, "title '" + item.text + "' as '" + text + "'",
                [&](cv::Mat& img, const cv::Rect& r) { AppPainter::title(img, r, text); });
    }
    for (const Item& item : of_kind(c.screen, Kind::Icon, 2)) present(item, "icon " + std::to_string(n++));
    for (const Item& item : of_kind(c.screen, Kind::Photo, 2)) present(item, "photo " + std::to_string(n++));
    for (const Item& item : of_kind(other, Kind::Photo, 2)) elsewhere(item, "photo of another screen");
    for (const Item& item : of_kind(other, Kind::Icon, 2)) elsewhere(item, "icon of another screen");
    return c;
}

// Built once a process: each method's case runs in a process of its own, side by side.
const Corpus& corpus() {
    static const Corpus built = make_corpus();
    return built;
}

struct Row {
    const char* method;
    double threshold;
};

// The page's default image search is "exact" at 0.75; the auto mode has its own thresholds.
const Row kRows[] = {
    {"auto", 0.8},       {"exact", 0.75},
    {"template", 0.75},  {"TM_CCOEFF_NORMED", 0.75},
    {"robust", 0.75},    {"TM_CCORR_NORMED", 0.75},
    {"flexible", 0.75},  {"feature", 0.75},
    {"TM_CCOEFF", 0.75}, {"TM_SQDIFF_NORMED", 0.75},
};

// Named in the test's listing, where each case is a test of its own.
void PrintTo(const Row& row, std::ostream* out) { *out << row.method << " at " << row.threshold; }

class EveryMethod : public ::testing::TestWithParam<Row> {};

TEST_P(EveryMethod, FindsWhatIsThereAndNothingElse) {
    const Row& row = GetParam();
    int presents = 0, absents = 0;
    for (const Case& c : corpus().cases) (c.present ? presents : absents)++;
    ASSERT_GE(presents, 40);  // 20 templates, each as cut and as JPEG
    ASSERT_GE(absents, 20);

    int found_present = 0, found_absent = 0;
    for (const Case& c : corpus().cases) {
        const auto match = ImageProcessor::find_image_in_memory(c.bytes, corpus().screen.bgr, row.threshold, row.method);
        ASSERT_TRUE(match.has_value()) << c.what << ": " << match.error();
        const std::string where = std::string(row.method) + " " + c.what;
        if (c.present) {
            if (!match->found) {
                ADD_FAILURE() << where << ": not found (confidence " << match->confidence << ")";
            } else if (std::abs(match->x - c.centre.x) > 1 || std::abs(match->y - c.centre.y) > 1) {
                ADD_FAILURE() << where << ": found at (" << match->x << ", " << match->y << "), not (" << c.centre.x << ", "
                              << c.centre.y << ")";
            } else {
                ++found_present;
            }
        } else if (match->found) {
            ++found_absent;
            ADD_FAILURE() << where << ": found at (" << match->x << ", " << match->y << ") with confidence "
                          << match->confidence;
        }
    }
    std::printf("method             threshold  present found  absent found\n%-18s %9.2f  %6d of %-3d  %5d of %d\n",
                row.method, row.threshold, found_present, presents, found_absent, absents);
}

INSTANTIATE_TEST_SUITE_P(MatchingMethodCorpus, EveryMethod, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.method); });

// The threshold keeps its meaning for every method: a template that is there is not found
// when the caller asks for more likeness than a perfect match has.
TEST(MatchingMethodCorpus, AThresholdAboveOneFindsNothing) {
    const Case& there = corpus().cases.front();
    ASSERT_TRUE(there.present);
    for (const char* method : {"exact", "robust", "flexible", "TM_SQDIFF_NORMED"}) {
        const auto match = ImageProcessor::find_image_in_memory(there.bytes, corpus().screen.bgr, 1.01, method);
        ASSERT_TRUE(match.has_value());
        EXPECT_FALSE(match->found) << method;
    }
}

}  // namespace
}  // namespace velto::vision::matching
