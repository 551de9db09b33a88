/*
 * Serves captures from a screen image held in memory. The constructor paints a pattern that
 * encodes each pixel's position, so a test can compare captured pixels with pattern_at().
 * capture_into() logs the requested area, checks it against the screen and copies it row by row
 * into the caller's image.
 */
#include "platform/fake/fake_screen_capture.hpp"

#include <fmt/format.h>

#include <cstring>

namespace velto::platform::fake {

// At (300, 700) this gives B = 44, G = 188 and R = 1 | (2 << 4) = 33. Within 1920 × 1080 the high
// parts stay at most 7 and 4, so they do not overlap in R and no two pixels share a colour.
std::array<std::uint8_t, 3> FakeScreenCapture::pattern_at(int x, int y) {
    return {static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y & 255),
            static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4))};
}

FakeScreenCapture::FakeScreenCapture() {
    ScreenImage screen;
    screen.width = 1920;
    screen.height = 1080;
    screen.layout = PixelLayout::Bgra;
    screen.stride = 1920 * 4;
    screen.pixels.resize(screen.stride * 1080);
    for (int y = 0; y < screen.height; ++y) {
        std::uint8_t* row = screen.row(y);
        for (int x = 0; x < screen.width; ++x) {
            const auto bgr = pattern_at(x, y);
            row[4 * x + 0] = bgr[0];
            row[4 * x + 1] = bgr[1];
            row[4 * x + 2] = bgr[2];
            row[4 * x + 3] = 0;
        }
    }
    screen_ = std::move(screen);
}

std::expected<ScreenRect, std::string> FakeScreenCapture::desktop() {
    std::lock_guard lock(mutex_);
    if (error_) return std::unexpected(*error_);
    return ScreenRect{0, 0, screen_.width, screen_.height};
}

std::expected<void, std::string> FakeScreenCapture::capture_into(const ScreenRect& area, ScreenImage& into) {
    std::lock_guard lock(mutex_);
    // Logged before the checks, so failed and invalid requests show up in captures() as well.
    captures_.push_back(area);
    if (error_) return std::unexpected(*error_);
    // Widened before adding, since x + width could overflow an int. The edges are exclusive: on a
    // 1920 wide screen x = 1900 with width 20 ends at 1920 and fits, width 21 does not.
    const long long right = static_cast<long long>(area.x) + area.width;
    const long long bottom = static_cast<long long>(area.y) + area.height;
    if (area.width <= 0 || area.height <= 0)
        return std::unexpected(fmt::format("the area {}×{} is empty", area.width, area.height));
    if (area.x < 0 || area.y < 0 || right > screen_.width || bottom > screen_.height)
        return std::unexpected(fmt::format("the area ({}, {}) {}×{} lies outside the screen of {}×{}", area.x, area.y,
                                           area.width, area.height, screen_.width, screen_.height));
    const int channels = screen_.channels();
    // The target is touched only after the checks pass, so a failed capture leaves it as it was.
    into.width = area.width;
    into.height = area.height;
    into.layout = PixelLayout::Bgra;
    into.stride = static_cast<std::size_t>(area.width) * 4;
    into.pixels.resize(into.stride * static_cast<std::size_t>(area.height));
    for (int y = 0; y < area.height; ++y) {
        const std::uint8_t* src = screen_.row(area.y + y) + static_cast<std::size_t>(area.x) * channels;
        std::uint8_t* dst = into.row(y);
        for (int x = 0; x < area.width; ++x) {
            // Source pixels are channels() bytes apart and target pixels always 4; only the three
            // colour bytes are copied, and the fourth is set separately.
            std::memcpy(dst + 4 * x, src + channels * x, 3);
            dst[4 * x + 3] = 255;  // as the real capture: always opaque
        }
    }
    return {};
}

void FakeScreenCapture::set_screen(ScreenImage screen) {
    std::lock_guard lock(mutex_);
    screen_ = std::move(screen);
}

void FakeScreenCapture::fail_with(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
}

std::vector<ScreenRect> FakeScreenCapture::captures() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

}  // namespace velto::platform::fake
