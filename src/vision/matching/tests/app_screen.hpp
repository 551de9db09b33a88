#pragma once
// Screens of application windows, drawn with OpenCV from a seed: windows on a desktop
// gradient, each with a title bar, a row of push buttons, lines of text, icons and a photo;
// one of them holds a calculator keypad. Every button, line, icon and photo is drawn by a
// function of its own, so a look-alike (the same button with another label, the same line
// with other words) can be drawn in the same place on a copy of the screen.

#include <algorithm>
#include <array>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

namespace velto::vision::matching::test {

enum class Kind { Button, Key, Line, Icon, Photo, Title };

struct Item {
    Kind kind;
    cv::Rect rect;
    std::string text;  // the label, words or title; empty for icons and photos
};

struct AppScreen {
    cv::Mat bgr;
    std::vector<Item> items;
};

class AppPainter {
public:
    explicit AppPainter(unsigned seed) : rng_(seed) {}

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string word(int letters) {
        static const char* alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string w;
        for (int i = 0; i < letters; ++i) w += alphabet[uniform(0, 51)];
        return w;
    }

    std::string words(int count) {
        std::string line;
        for (int i = 0; i < count; ++i) line += (i ? " " : "") + word(uniform(2, 8));
        return line;
    }

    // A key or push button: a filled, outlined rectangle with its label in the middle.
    static void labelled(cv::Mat& img, const cv::Rect& r, const std::string& label, cv::Scalar fill, cv::Scalar border,
                         cv::Scalar ink, double scale) {
        img(r).setTo(fill);
        cv::rectangle(img, r, border, 1);
        int base = 0;
        const cv::Size size = cv::getTextSize(label, cv::FONT_HERSHEY_SIMPLEX, scale, 1, &base);
        cv::putText(img, label, {r.x + (r.width - size.width) / 2, r.y + (r.height + size.height) / 2},
                    cv::FONT_HERSHEY_SIMPLEX, scale, ink, 1, cv::LINE_AA);
    }

    static void button(cv::Mat& img, const cv::Rect& r, const std::string& label) {
        labelled(img, r, label, {236, 236, 236}, {160, 160, 160}, {30, 30, 30}, 0.45);
        cv::line(img, {r.x + 1, r.y + 1}, {r.x + r.width - 2, r.y + 1}, cv::Scalar(252, 252, 252));
    }

    static void key(cv::Mat& img, const cv::Rect& r, const std::string& label) {
        labelled(img, r, label, {70, 64, 60}, {40, 36, 34}, {245, 245, 245}, 0.6);
    }

    // The line's rectangle is its background, which the text is drawn on.
    static void line(cv::Mat& img, const cv::Rect& r, const std::string& text) {
        img(r).setTo(cv::Scalar(250, 250, 250));
        cv::putText(img, text, {r.x + 2, r.y + r.height - 5}, cv::FONT_HERSHEY_SIMPLEX, 0.42, cv::Scalar(20, 20, 20), 1,
                    cv::LINE_AA);
    }

    static void title(cv::Mat& img, const cv::Rect& r, const std::string& text) {
        img(r).setTo(cv::Scalar(120, 80, 50));
        cv::putText(img, text, {r.x + 8, r.y + 17}, cv::FONT_HERSHEY_SIMPLEX, 0.5, cv::Scalar(250, 250, 250), 1,
                    cv::LINE_AA);
    }

    void icon(cv::Mat& img, const cv::Rect& r) {
        img(r).setTo(cv::Scalar(250, 250, 250));
        const cv::Scalar ink(uniform(0, 200), uniform(0, 200), uniform(0, 200));
        cv::circle(img, {r.x + uniform(8, 24), r.y + uniform(8, 24)}, uniform(4, 9), ink, cv::FILLED, cv::LINE_AA);
        for (int k = 0; k < 3; ++k)
            cv::line(img, {r.x + uniform(0, 31), r.y + uniform(0, 31)}, {r.x + uniform(0, 31), r.y + uniform(0, 31)},
                     cv::Scalar(uniform(0, 200), uniform(0, 200), uniform(0, 200)), uniform(1, 3), cv::LINE_AA);
    }

    // A smooth field of colours with some grain, as a photo is.
    void photo(cv::Mat& img, const cv::Rect& r) {
        cv::Mat coarse(6, 8, CV_8UC3);
        for (int y = 0; y < coarse.rows; ++y)
            for (int x = 0; x < coarse.cols; ++x)
                coarse.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(static_cast<uchar>(uniform(20, 235)), static_cast<uchar>(uniform(20, 235)),
                              static_cast<uchar>(uniform(20, 235)));
        cv::Mat smooth;
        cv::resize(coarse, smooth, r.size(), 0, 0, cv::INTER_CUBIC);
        cv::Mat grain(r.size(), CV_16SC3), wide;
        cv::randn(grain, 0, 6);
        smooth.convertTo(wide, CV_16SC3);
        wide += grain;
        wide.convertTo(img(r), CV_8UC3);
    }

    AppScreen screen(cv::Size size = {1280, 800}) {
        AppScreen s;
        s.bgr.create(size, CV_8UC3);
        for (int y = 0; y < size.height; ++y) {
            const int v = 150 + (40 * y) / size.height;
            s.bgr.row(y).setTo(cv::Scalar(v + 30, v, v - 40));
        }
        // Windows of 640 by 400 pixels side by side, as many as the screen holds.
        const int columns = std::max(1, size.width / 640), rows = std::max(1, size.height / 400);
        const int w = size.width / columns, h = size.height / rows;
        for (int win = 0; win < columns * rows; ++win) {
            const cv::Rect frame((win % columns) * w + 10, (win / columns) * h + 10, w - 20, h - 20);
            s.bgr(frame).setTo(cv::Scalar(242, 242, 242));
            cv::rectangle(s.bgr, frame, cv::Scalar(90, 90, 90), 1);
            const cv::Rect bar(frame.x + 1, frame.y + 1, frame.width - 2, 24);
            const std::string name = words(2);
            title(s.bgr, bar, name);
            s.items.push_back({Kind::Title, cv::Rect(bar.x, bar.y, 200, bar.height), name});
            // A row of push buttons alike but for their labels.
            for (int b = 0; b < 5; ++b) {
                const cv::Rect r(frame.x + 12 + b * 110, frame.y + 36, 100, 28);
                const std::string label = word(uniform(3, 7));
                button(s.bgr, r, label);
                s.items.push_back({Kind::Button, r, label});
            }
            // Lines of text on a white sheet.
            for (int l = 0; l < 4; ++l) {
                const cv::Rect r(frame.x + 12, frame.y + 80 + l * 22, 330, 20);
                const std::string text = words(4);
                line(s.bgr, r, text);
                s.items.push_back({Kind::Line, r, text});
            }
            for (int i = 0; i < 4; ++i) {
                const cv::Rect r(frame.x + 12 + i * 44, frame.y + 180, 32, 32);
                icon(s.bgr, r);
                s.items.push_back({Kind::Icon, r, ""});
            }
            const cv::Rect picture(frame.x + 370, frame.y + 80, 200, 130);
            photo(s.bgr, picture);
            s.items.push_back({Kind::Photo, picture, ""});
            if (win == columns * rows - 1) {
                // A calculator's keypad: single characters on keys of one look.
                static const std::array<const char*, 16> labels = {"7", "8", "9", "/", "4", "5", "6", "*",
                                                                   "1", "2", "3", "-", "0", ".", "=", "+"};
                for (int k = 0; k < 16; ++k) {
                    const cv::Rect r(frame.x + 240 + (k % 4) * 44, frame.y + 230 + (k / 4) * 34, 40, 30);
                    key(s.bgr, r, labels[k]);
                    s.items.push_back({Kind::Key, r, labels[k]});
                }
            }
        }
        cv::Mat noise(size, CV_16SC3), wide;
        cv::randn(noise, 0, 1.5);
        s.bgr.convertTo(wide, CV_16SC3);
        wide += noise;
        wide.convertTo(s.bgr, CV_8UC3);
        return s;
    }

private:
    std::mt19937 rng_;
};

}  // namespace velto::vision::matching::test
