#pragma once
// PNG encoding of captured pixels. The output is always opaque: BGRA pixels are written
// with their alpha forced to 255 whatever the padding byte held, so no screenshot comes out
// see-through.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "platform/screen_capture.hpp"

namespace velto::vision::screenshots {

// The PNG file's bytes, or the encoder's reason.
std::expected<std::string, std::string> encode_png(const platform::ScreenImage& image);

// The same for rows held elsewhere (a cv::Mat's, say): `height` rows `stride` bytes apart,
// each `width` pixels of the layout's bytes.
std::expected<std::string, std::string> encode_png(const std::uint8_t* pixels, int width, int height, std::size_t stride,
                                                   platform::PixelLayout layout);

}  // namespace velto::vision::screenshots
