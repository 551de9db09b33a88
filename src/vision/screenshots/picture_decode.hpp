#pragma once
// Pictures in memory (PNG, JPEG, BMP, GIF and the other formats the desktop's image loaders
// read) turned into 8-bit BGR pixels, the form matching works on. Alpha is dropped, not
// blended, and an orientation tag is ignored: a template is compared with the screen as its
// pixels stand.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace velto::vision::screenshots {

struct BgrPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows of width * 3 bytes, top to bottom, no padding
};

// The decoded picture, or why the bytes are not one (the loader's own words).
std::expected<BgrPicture, std::string> decode_picture(std::span<const std::uint8_t> bytes);

}  // namespace velto::vision::screenshots
