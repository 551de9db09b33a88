#pragma once
// The picture type the platform layer hands around: the tray's icon today, screen captures
// and window icons later.

#include <cstdint>
#include <vector>

namespace velto::platform {

// Straight (not premultiplied) RGBA, 8 bits per channel, rows from top to bottom.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

}  // namespace velto::platform
