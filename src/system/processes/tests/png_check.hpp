/*
 * Decodes a PNG data URL strictly, as the counterpart of the encoder under test. The prefix and
 * the base64 text are checked first, then GLib decodes the bytes and libpng reads the picture as
 * RGBA. A failure at any of these steps gives none, never a partly filled result.
 */
#pragma once
// Reads a PNG data URL back into its size and RGBA pixels, so a test sees the icon as a
// browser would.

#include <glib.h>
#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto::system::processes::test {

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// Needed because GLib's decoder skips characters outside the alphabet and would accept malformed
// text. The length must be a multiple of four with at most two "=" at the end.
inline bool is_standard_base64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    // For text of nothing but "=" this is npos, and the unsigned subtraction below wraps round to
    // the full length: "====" counts as 4 padding characters and is refused.
    const auto body = text.find_last_not_of('=');
    if (text.size() - body - 1 > 2) return false;
    for (std::size_t i = 0; i <= body; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!ok) return false;
    }
    return true;
}

inline std::optional<DecodedPng> decode_data_url(const std::string& url) {
    const std::string prefix = "data:image/png;base64,";
    if (url.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string text = url.substr(prefix.size());
    if (!is_standard_base64(text)) return std::nullopt;
    gsize size = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::optional<DecodedPng> out;
    if (png_image_begin_read_from_memory(&image, bytes, size) != 0) {
        // Set after the header has been read, which fills in the file's own format, and before the
        // buffer is sized, because PNG_IMAGE_SIZE depends on it.
        image.format = PNG_FORMAT_RGBA;
        DecodedPng png{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
        if (png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr) != 0) out = std::move(png);
    }
    // Reached on success and failure alike, so the image and the decoded bytes are released on
    // each path that got this far.
    png_image_free(&image);
    g_free(bytes);
    return out;
}

}  // namespace velto::system::processes::test
