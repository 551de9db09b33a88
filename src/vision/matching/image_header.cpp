/*
 * Finds the width and height an encoded picture declares by reading a few header bytes at fixed
 * places, or for JPEG by walking its segments. declared_size picks the format from the signature
 * and hands JPEG and WebP to their own readers. Lengths are checked before bytes are read, so a
 * header cut short gives no size.
 */
#include "vision/matching/image_header.hpp"

#include <cstdlib>
#include <cstring>

namespace velto::vision::matching {
namespace {

std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return (be16(p) << 16) | be16(p + 2); }
std::uint32_t le16(const std::uint8_t* p) { return (std::uint32_t{p[1]} << 8) | p[0]; }
std::uint32_t le24(const std::uint8_t* p) { return (std::uint32_t{p[2]} << 16) | le16(p); }
std::uint32_t le32(const std::uint8_t* p) { return (le16(p + 2) << 16) | le16(p); }

// The length comes from strlen, so a signature passed here cannot contain a zero byte.
bool starts(std::span<const std::uint8_t> b, std::size_t at, const char* text) {
    const std::size_t n = std::strlen(text);
    return b.size() >= at + n && std::memcmp(b.data() + at, text, n) == 0;
}

std::optional<DeclaredSize> jpeg_size(std::span<const std::uint8_t> b) {
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            i += 2;
            continue;
        }
        // The length counts its own two bytes, so anything below 2 is malformed; the next marker
        // lies 2 + length further on.
        const std::size_t length = be16(&b[i + 2]);
        if (length < 2) return std::nullopt;
        // Start of frame: every SOFn but the Huffman table, JPG and arithmetic table markers.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (i + 9 > b.size()) return std::nullopt;
            // A frame header stores the height before the width.
            return DeclaredSize{be16(&b[i + 7]), be16(&b[i + 5])};
        }
        if (marker == 0xDA) return std::nullopt;  // scan data before any frame header
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<DeclaredSize> webp_size(std::span<const std::uint8_t> b) {
    // The fields hold the size minus one, so a stored 1919 means 1920.
    if (starts(b, 12, "VP8X") && b.size() >= 30) return DeclaredSize{le24(&b[24]) + 1ull, le24(&b[27]) + 1ull};
    if (starts(b, 12, "VP8L") && b.size() >= 25 && b[20] == 0x2F) {
        // Two 14-bit fields, width lowest, each again holding the size minus one.
        const std::uint32_t bits = le32(&b[21]);
        return DeclaredSize{(bits & 0x3FFF) + 1ull, ((bits >> 14) & 0x3FFF) + 1ull};
    }
    if (starts(b, 12, "VP8 ") && b.size() >= 30 && b[23] == 0x9D && b[24] == 0x01 && b[25] == 0x2A)
        return DeclaredSize{le16(&b[26]) & 0x3FFFu, le16(&b[28]) & 0x3FFFu};
    return std::nullopt;
}

}  // namespace

std::optional<DeclaredSize> declared_size(std::span<const std::uint8_t> b) {
    if (starts(b, 0, "\x89PNG\r\n\x1a\n") && starts(b, 12, "IHDR") && b.size() >= 24)
        return DeclaredSize{be32(&b[16]), be32(&b[20])};
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return jpeg_size(b);
    if ((starts(b, 0, "GIF87a") || starts(b, 0, "GIF89a")) && b.size() >= 10) return DeclaredSize{le16(&b[6]), le16(&b[8])};
    if (starts(b, 0, "BM") && b.size() >= 26) {
        const auto height = static_cast<std::int32_t>(le32(&b[22]));  // negative: rows top-down
        // llabs works in 64 bits, so even the lowest 32-bit height, -2147483648, has a valid
        // absolute value.
        return DeclaredSize{le32(&b[18]), static_cast<std::uint64_t>(std::llabs(height))};
    }
    if (starts(b, 0, "RIFF") && starts(b, 8, "WEBP")) return webp_size(b);
    return std::nullopt;
}

}  // namespace velto::vision::matching
