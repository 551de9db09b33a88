#pragma once
// The pixel size an encoded picture declares in its header, read without decoding it, so
// that a picture too large to search is refused before its pixels take any memory.

#include <cstdint>
#include <optional>
#include <span>

namespace velto::vision::matching {

struct DeclaredSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool operator==(const DeclaredSize&) const = default;
};

// PNG, JPEG, GIF, BMP and WebP headers; none for another format or a header cut short
// (the decoder then judges the bytes).
std::optional<DeclaredSize> declared_size(std::span<const std::uint8_t> bytes);

}  // namespace velto::vision::matching
