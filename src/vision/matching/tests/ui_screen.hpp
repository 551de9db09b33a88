#pragma once
// Screens that look like a desktop application, drawn with OpenCV from a seed: a gradient
// background, panels with title bars, buttons and fields with text, icons, a little noise.
// Light flat panels are what fools correlation that is not mean-centred, and rows of alike
// buttons are what fools a matcher that does not look at the detail.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

namespace velto::vision::matching::test {

struct UiScreen {
    cv::Mat bgr;
    std::vector<cv::Rect> widgets;  // buttons, fields and icons, each with its own text or shape
    std::vector<cv::Rect> titles;   // the title texts of the panels
};

inline UiScreen ui_screen(unsigned seed, cv::Size size = {1920, 1080}) {
    std::mt19937 rng(seed);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto word = [&](int letters) {
        static const char* alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string w;
        for (int i = 0; i < letters; ++i) w += alphabet[uniform(0, 61)];
        return w;
    };
    UiScreen s;
    s.bgr.create(size, CV_8UC3);
    const int tone = uniform(180, 230);
    for (int y = 0; y < size.height; ++y) {
        const int v = tone + (20 * y) / size.height;
        s.bgr.row(y).setTo(cv::Scalar(v, v - 5, v - 12));
    }
    // Panels: light cards on the background, each with a darker title bar.
    for (int p = 0; p < 14; ++p) {
        const cv::Rect panel(uniform(0, size.width - 420), uniform(0, size.height - 320), uniform(220, 420),
                             uniform(140, 320));
        const int shade = uniform(232, 252);
        cv::rectangle(s.bgr, panel, cv::Scalar(shade, shade, shade), cv::FILLED);
        cv::rectangle(s.bgr, panel, cv::Scalar(190, 190, 190), 1);
        const int bar = uniform(60, 140);
        cv::rectangle(s.bgr, cv::Rect(panel.x, panel.y, panel.width, 22), cv::Scalar(bar + 60, bar + 20, bar), cv::FILLED);
        cv::putText(s.bgr, word(uniform(5, 12)), {panel.x + 6, panel.y + 16}, cv::FONT_HERSHEY_SIMPLEX, 0.45,
                    cv::Scalar(250, 250, 250), 1, cv::LINE_AA);
        s.titles.push_back(cv::Rect(panel.x, panel.y, std::min(panel.width, 120), 22));
    }
    // Buttons and fields: the same shape and colours over and over, told apart by text.
    for (int b = 0; b < 60; ++b) {
        const cv::Rect button(uniform(0, size.width - 170), uniform(0, size.height - 40), uniform(80, 160), uniform(24, 34));
        const bool field = uniform(0, 2) == 0;
        const cv::Scalar fill = field ? cv::Scalar(255, 255, 255) : cv::Scalar(215, 120, 40);
        cv::rectangle(s.bgr, button, fill, cv::FILLED);
        cv::rectangle(s.bgr, button, field ? cv::Scalar(150, 150, 150) : cv::Scalar(160, 80, 20), 1);
        cv::putText(s.bgr, word(uniform(4, 9)), {button.x + 8, button.y + button.height - 9}, cv::FONT_HERSHEY_SIMPLEX, 0.45,
                    field ? cv::Scalar(40, 40, 40) : cv::Scalar(255, 255, 255), 1, cv::LINE_AA);
        s.widgets.push_back(button);
    }
    // Icons: a few strokes and a disc.
    for (int i = 0; i < 30; ++i) {
        const cv::Rect icon(uniform(0, size.width - 48), uniform(0, size.height - 48), 32, 32);
        const cv::Scalar ink(uniform(0, 200), uniform(0, 200), uniform(0, 200));
        cv::circle(s.bgr, {icon.x + uniform(8, 24), icon.y + uniform(8, 24)}, uniform(4, 10), ink, cv::FILLED, cv::LINE_AA);
        for (int k = 0; k < 3; ++k)
            cv::line(s.bgr, {icon.x + uniform(0, 31), icon.y + uniform(0, 31)},
                     {icon.x + uniform(0, 31), icon.y + uniform(0, 31)}, ink, uniform(1, 3), cv::LINE_AA);
        s.widgets.push_back(icon);
    }
    cv::Mat noise(size, CV_16SC3);
    cv::randn(noise, 0, 2);
    cv::Mat wide;
    s.bgr.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(s.bgr, CV_8UC3);
    return s;
}

}  // namespace velto::vision::matching::test
