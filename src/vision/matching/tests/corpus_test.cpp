// The auto mode on desktop-like screens: every template cut from the screen is found at
// its exact centre, and no template cut from another screen is found.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui_screen.hpp"
#include "vision/matching/image_processor.hpp"

namespace velto::vision::matching {
namespace {

// The template around a widget: the widget with a margin, or a fixed size centred on it
// (200×100 is the size the auto mode once placed beside the match), kept on the screen.
cv::Rect around(const cv::Rect& widget, cv::Size fixed, cv::Size screen) {
    cv::Rect r = fixed.width > 0 ? cv::Rect(widget.x + widget.width / 2 - fixed.width / 2,
                                            widget.y + widget.height / 2 - fixed.height / 2, fixed.width, fixed.height)
                                 : cv::Rect(widget.x - 3, widget.y - 3, widget.width + 6, widget.height + 6);
    r.x = std::clamp(r.x, 0, screen.width - r.width);
    r.y = std::clamp(r.y, 0, screen.height - r.height);
    return r;
}

struct Case {
    std::string what;
    cv::Mat templ;
    bool present;
    cv::Point centre;  // where a present template must be reported
};

TEST(MatchingCorpus, AutoModeFindsWhatIsThereAndNothingElse) {
    const cv::Size sizes[] = {{0, 0}, {200, 100}, {64, 64}, {300, 60}};
    int false_positives = 0, misses = 0, misplaced = 0, presents = 0, absents = 0;
    for (unsigned seed = 1; seed <= 2; ++seed) {
        const test::UiScreen screen = test::ui_screen(seed);
        const test::UiScreen other = test::ui_screen(seed + 1000);
        std::vector<Case> cases;
        for (int i = 0; i < 4; ++i) {
            const cv::Size fixed = sizes[i % 4];
            // Widgets drawn last are whole: nothing was painted over them.
            const cv::Rect mine = around(screen.widgets[screen.widgets.size() - 1 - i * 3], fixed, screen.bgr.size());
            cases.push_back({"present " + std::to_string(i),
                             screen.bgr(mine).clone(),
                             true,
                             {mine.x + mine.width / 2, mine.y + mine.height / 2}});
            // What a user picks of a screen that is not this one: a widget with a small margin.
            const cv::Rect theirs = around(other.widgets[other.widgets.size() - 1 - i * 5], {}, other.bgr.size());
            cases.push_back({"absent " + std::to_string(i), other.bgr(theirs).clone(), false, {}});
            // Panels as big as the one that was once placed wrong, told apart by their titles.
            const cv::Rect title = around(other.titles[i % other.titles.size()], {200, 100}, other.bgr.size());
            cases.push_back({"absent title " + std::to_string(i), other.bgr(title).clone(), false, {}});
        }
        for (const Case& c : cases) {
            auto match = ImageProcessor::template_matching_with_method(c.templ, screen.bgr, 0.8, "auto");
            ASSERT_TRUE(match.has_value()) << match.error();
            const std::string where = "seed " + std::to_string(seed) + " " + c.what + " " + std::to_string(c.templ.cols) +
                                      "x" + std::to_string(c.templ.rows);
            if (c.present) {
                ++presents;
                if (!match->found) {
                    ++misses;
                    ADD_FAILURE() << where << ": not found (confidence " << match->confidence << ")";
                } else if (match->x != c.centre.x || match->y != c.centre.y) {
                    ++misplaced;
                    ADD_FAILURE() << where << ": found at (" << match->x << ", " << match->y << "), not (" << c.centre.x
                                  << ", " << c.centre.y << ")";
                }
            } else {
                ++absents;
                if (match->found) {
                    ++false_positives;
                    ADD_FAILURE() << where << ": found at (" << match->x << ", " << match->y << ") with confidence "
                                  << match->confidence;
                }
            }
        }
    }
    EXPECT_EQ(false_positives, 0) << "of " << absents;
    EXPECT_EQ(misses + misplaced, 0) << "of " << presents;
}

}  // namespace
}  // namespace velto::vision::matching
