#pragma once
// A screen in memory for unit tests: the test paints the desktop's pixels (BGRA) and
// reads how often, and which areas, were captured; it can make captures fail.

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_capture.hpp"

namespace velto::platform::fake {

class FakeScreenCapture : public ScreenCapture {
public:
    // A 1920 × 1080 desktop whose every pixel encodes its place: B = x & 255, G = y & 255,
    // R = (x >> 8) | ((y >> 8) << 4), alpha 0 as an X server's padding byte would be.
    FakeScreenCapture();

    std::expected<ScreenRect, std::string> desktop() override;
    std::expected<void, std::string> capture_into(const ScreenRect& area, ScreenImage& into) override;

    // Replaces the desktop (any size; BGRA).
    void set_screen(ScreenImage screen);
    // The pixel the default desktop holds at (x, y), as B, G, R.
    static std::array<std::uint8_t, 3> pattern_at(int x, int y);
    // Every call fails with `error` from now on; nullopt: calls work again.
    void fail_with(std::optional<std::string> error);
    // The areas asked for so far, in order.
    std::vector<ScreenRect> captures() const;

private:
    mutable std::mutex mutex_;
    ScreenImage screen_;
    std::optional<std::string> error_;
    std::vector<ScreenRect> captures_;
};

}  // namespace velto::platform::fake
