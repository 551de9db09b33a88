#pragma once
// PNG encoding of captured pixels. The output is always opaque: BGRA pixels are written
// with their alpha forced to 255 whatever the padding byte held, so no screenshot comes out
// see-through.

#include <expected>
#include <string>

#include "platform/screen_capture.hpp"

namespace velto::vision::screenshots {

// The PNG file's bytes, or the encoder's reason.
std::expected<std::string, std::string> encode_png(const platform::ScreenImage& image);

}  // namespace velto::vision::screenshots
