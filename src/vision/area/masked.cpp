/*
 * Blacks out the program's own windows in a captured picture. own_window_areas makes a function
 * that looks up their frames each time it is called, and mask_areas paints such a list, shifted by
 * where the picture starts on the screen. The ScreenImage overload forwards to the one on raw
 * pixels, so both clip alike.
 */
#include "vision/area/masked.hpp"

#include <algorithm>
#include <cstring>

#include "platform/own_windows.hpp"
#include "platform/platform.hpp"
#include "platform/windows.hpp"

namespace velto::vision::area {

MaskedAreas own_window_areas(platform::Platform* platform) {
    if (platform == nullptr || !platform->windows) return {};
    platform::Windows* windows = platform->windows.get();
    // The function keeps the bare pointer, so the platform must outlive it.
    return [windows] {
        std::vector<platform::ScreenRect> areas;
        for (const platform::WindowId id : platform::own_windows::on_screen()) {
            if (auto frame = windows->frame_rect(id); frame)
                areas.push_back({frame->left, frame->top, frame->width, frame->height});
        }
        return areas;
    };
}

void mask_areas(std::uint8_t* pixels, int width, int height, std::size_t stride, int channels, int origin_x, int origin_y,
                const std::vector<platform::ScreenRect>& areas) {
    for (const platform::ScreenRect& a : areas) {
        // The sums are made in 64 bits so that x + width cannot overflow an int. With origin_x
        // 100, an area at x 50 of width 80 runs from max(0, -50) = 0 to 30, so columns 0 to 29 are
        // painted.
        const long long left = std::max<long long>(0, static_cast<long long>(a.x) - origin_x);
        const long long top = std::max<long long>(0, static_cast<long long>(a.y) - origin_y);
        const long long right = std::min<long long>(width, static_cast<long long>(a.x) + a.width - origin_x);
        const long long bottom = std::min<long long>(height, static_cast<long long>(a.y) + a.height - origin_y);
        if (left >= right || top >= bottom) continue;
        for (long long y = top; y < bottom; ++y) {
            std::uint8_t* row = pixels + static_cast<std::size_t>(y) * stride;
            for (long long x = left; x < right; ++x) {
                std::uint8_t* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
                p[0] = p[1] = p[2] = 0;  // an alpha byte stays opaque
            }
        }
    }
}

void mask_areas(platform::ScreenImage& image, int origin_x, int origin_y, const std::vector<platform::ScreenRect>& areas) {
    mask_areas(image.pixels.data(), image.width, image.height, image.stride, image.channels(), origin_x, origin_y, areas);
}

}  // namespace velto::vision::area
