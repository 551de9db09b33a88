/*
 * Draws a launcher's picture in memory and stores it as a PNG. The colour and glyph parsers cannot
 * fail, since bad input falls back to a default; errors come from making the folder, encoding or
 * writing. write_shortcut_icon_file drives the other steps in order: folder, pixels, PNG bytes,
 * file. Shapes are tested point by point in canvas pixels, with y growing downwards.
 */
#include "desktop/launchers/shortcut_icon.hpp"

#include <png.h>

#include <algorithm>
#include <cmath>

#include "core/files.hpp"
#include "desktop/launchers/desktop_shortcut.hpp"

namespace velto::desktop::launchers {

namespace {

struct Point {
    float x;
    float y;
};

// The corners are canvas pixels, as are the bounds in in_background, so both fit a kIconSize of
// 256 and must be changed along with it.
constexpr std::array<Point, 3> kPlay{{{98, 70}, {98, 186}, {194, 128}}};
constexpr std::array<Point, 6> kBolt{{{146, 48}, {80, 138}, {122, 138}, {106, 208}, {178, 114}, {136, 114}}};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Clamping to 64..192 finds the nearest point of an inner square, so the distance only counts in
// the 56-pixel margin around it; 3136 is 56 squared, the corner radius. At (10, 10) both
// differences are -54 and 5832 is too far, while (128, 10) gives 2916 and is inside.
bool in_background(float x, float y) {
    if (x < 8.0f || x > 248.0f || y < 8.0f || y > 248.0f) return false;
    const float dx = x - std::clamp(x, 64.0f, 192.0f);
    const float dy = y - std::clamp(y, 64.0f, 192.0f);
    return dx * dx + dy * dy <= 3136.0f;
}

// Even-odd rule, edges walked from the last vertex to the first and then in order.
template <std::size_t N>
bool in_polygon(const std::array<Point, N>& poly, float x, float y) {
    bool inside = false;
    for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
        const Point& p = poly[j];
        const Point& q = poly[i];
        // Comparing with ">" at both ends counts a corner shared by two edges once and skips
        // horizontal edges, so the division never meets p.y equal to q.y.
        if ((p.y > y) != (q.y > y) && x < (y - q.y) * (p.x - q.x) / (p.y - q.y) + q.x) inside = !inside;
    }
    return inside;
}

// Clamped before the cast, because a value outside 0..255 would otherwise wrap round.
std::uint8_t channel(float value) { return static_cast<std::uint8_t>(std::clamp<long>(std::lround(value), 0, 255)); }

}  // namespace

Rgb parse_icon_color(const std::optional<std::string>& text) {
    if (!text) return kDefaultIconColor;
    std::string_view s = *text;
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    while (!s.empty() && s.front() == '#') s.remove_prefix(1);
    // The length check must come before the loop, which reads s[0] to s[5] unchecked.
    if (s.size() != 6) return kDefaultIconColor;
    int v[6];
    for (std::size_t i = 0; i < 6; ++i) {
        v[i] = hex_digit(s[i]);
        if (v[i] < 0) return kDefaultIconColor;
    }
    // Two digits make one channel: "#10B981" gives 1*16+0 = 16, 11*16+9 = 185 and 8*16+1 = 129.
    return Rgb{static_cast<std::uint8_t>(v[0] * 16 + v[1]), static_cast<std::uint8_t>(v[2] * 16 + v[3]),
               static_cast<std::uint8_t>(v[4] * 16 + v[5])};
}

Glyph parse_icon_glyph(const std::optional<std::string>& text) {
    return text && *text == "bolt" ? Glyph::Bolt : Glyph::Play;
}

std::vector<std::uint8_t> render_shortcut_icon(Rgb color, Glyph glyph) {
    // The centres of three equal strips on each axis, so a pixel is judged by nine samples and k
    // runs from 0 to 9.
    constexpr float kOffsets[3] = {1.0f / 6.0f, 0.5f, 5.0f / 6.0f};
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kIconSize) * kIconSize * 4, 0);
    for (int r = 0; r < kIconSize; ++r) {
        for (int c = 0; c < kIconSize; ++c) {
            int k = 0;
            int g = 0;
            for (float b : kOffsets) {
                for (float a : kOffsets) {
                    const float x = static_cast<float>(c) + a;
                    const float y = static_cast<float>(r) + b;
                    if (!in_background(x, y)) continue;
                    ++k;
                    const bool in_glyph = glyph == Glyph::Bolt ? in_polygon(kBolt, x, y) : in_polygon(kPlay, x, y);
                    g += in_glyph;
                }
            }
            if (k == 0) continue;
            // The glyph's share is taken of the samples inside the background, not of all nine;
            // the rounded edge then fades through alpha alone and keeps its full colour. With k =
            // 9 and g = 3, a red of 107 becomes 71.3 + 85, stored as 156; k = 3 gives alpha 85.
            const float coverage = static_cast<float>(g) / static_cast<float>(k);
            std::uint8_t* px = &rgba[(static_cast<std::size_t>(r) * kIconSize + c) * 4];
            px[0] = channel(color.red * (1.0f - coverage) + 255.0f * coverage);
            px[1] = channel(color.green * (1.0f - coverage) + 255.0f * coverage);
            px[2] = channel(color.blue * (1.0f - coverage) + 255.0f * coverage);
            px[3] = channel(static_cast<float>(k) / 9.0f * 255.0f);
        }
    }
    return rgba;
}

std::expected<std::string, std::string> encode_icon_png(const std::vector<std::uint8_t>& rgba) {
    if (rgba.size() != static_cast<std::size_t>(kIconSize) * kIconSize * 4)
        return std::unexpected("the icon has the wrong number of pixels");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kIconSize;
    image.height = kIconSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size; the second one fills the string. A row
    // stride of 0 means the rows follow each other without padding.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        return std::unexpected(std::string(image.message));
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr))
        return std::unexpected(std::string(image.message));
    bytes.resize(size);
    return bytes;
}

std::expected<std::filesystem::path, std::string> write_shortcut_icon_file(const std::filesystem::path& app_data_dir,
                                                                           std::string_view macro_id, Rgb color,
                                                                           Glyph glyph) {
    const std::filesystem::path folder = app_data_dir / "shortcut-icons";
    if (auto made = core::files::ensure_private_dir(folder); !made)
        return std::unexpected(folder.string() + ": " + made.error().message());
    auto png = encode_icon_png(render_shortcut_icon(color, glyph));
    if (!png) return std::unexpected(std::move(png.error()));
    // An id may hold characters such as "/", so it is made safe first: "a/b" is stored as
    // "a_b.png" in this folder.
    const std::filesystem::path file = folder / (safe_shortcut_name(macro_id) + ".png");
    if (auto written = core::files::write_private_file_atomic(file, *png); !written)
        return std::unexpected(std::move(written.error()));
    return file;
}

}  // namespace velto::desktop::launchers
