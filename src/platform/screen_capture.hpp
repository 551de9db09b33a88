#pragma once
// Reading the screen into memory. Coordinates are root-window pixels of the whole desktop
// (every monitor), its top-left corner at (0, 0). Captures land in memory and stay there:
// callers that match, crop or encode work on the pixels, and only files the user asks for
// are written.
//
// The X server pads 24-bit pixels to 32 bits and leaves the padding byte undefined (often
// 0), which an encoder would take for a transparent alpha; a capture always hands out
// opaque pixels (alpha 255), so a PNG of it is never see-through.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace velto::platform {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

enum class PixelLayout : std::uint8_t {
    Bgra,  // 4 bytes a pixel: blue, green, red, alpha (OpenCV's CV_8UC4 in BGRA order)
    Bgr,   // 3 bytes a pixel (CV_8UC3)
};

// One captured rectangle: rows from top to bottom, `stride` bytes apart, no padding
// beyond that. Wraps into a cv::Mat without a copy: cv::Mat(height, width, CV_8UC4 or
// CV_8UC3, pixels.data(), stride).
struct ScreenImage {
    int width = 0;
    int height = 0;
    PixelLayout layout = PixelLayout::Bgra;
    std::size_t stride = 0;
    std::vector<std::uint8_t> pixels;  // height * stride bytes

    int channels() const { return layout == PixelLayout::Bgra ? 4 : 3; }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
};

// Sets every alpha byte of a BGRA image to 255 (nothing to do for BGR). For images that
// did not come from a capture, such as a selection window's pixels.
void make_opaque(ScreenImage& image);

// One monitor as the desktop lays it out, in root-window pixels.
struct Monitor {
    ScreenRect bounds;
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

// Where the monitors come from: screen vision takes them through this, so tests hand in
// any layout and the program hands in the desktop's own list.
using MonitorList = std::function<std::expected<std::vector<Monitor>, std::string>()>;

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    // The size of the whole desktop (the root window), at (0, 0).
    virtual std::expected<ScreenRect, std::string> desktop() = 0;

    // Copies `area`, which must lie wholly inside the desktop and be at least 1 × 1, into
    // `into` as opaque BGRA, reusing its storage. Fails with the reason as text: an area
    // outside the desktop, a display that went away. Safe to call from any thread.
    virtual std::expected<void, std::string> capture_into(const ScreenRect& area, ScreenImage& into) = 0;

    std::expected<ScreenImage, std::string> capture(const ScreenRect& area) {
        ScreenImage image;
        if (auto done = capture_into(area, image); !done) return std::unexpected(done.error());
        return image;
    }
};

// The desktop as one primary monitor: what a capture can tell without asking for the
// monitor layout.
MonitorList desktop_as_one_monitor(ScreenCapture& capture);

}  // namespace velto::platform
