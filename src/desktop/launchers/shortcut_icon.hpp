#pragma once
// The picture of a desktop launcher: a rounded square of the macro's colour with a white
// play triangle or lightning bolt, 256 × 256, drawn here and written as a PNG.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::desktop::launchers {

inline constexpr int kIconSize = 256;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kDefaultIconColor{107, 65, 234};  // "#6B41EA"

enum class Glyph { Play, Bolt };

// Trimmed, leading "#"s removed, then exactly six hexadecimal digits; anything else (or
// none) is the default colour.
Rgb parse_icon_color(const std::optional<std::string>& text);

// "bolt" exactly gives the bolt; anything else (or none) the play triangle.
Glyph parse_icon_glyph(const std::optional<std::string>& text);

// 256 × 256 RGBA, 8 bits per channel, rows from the top, not premultiplied.
std::vector<std::uint8_t> render_shortcut_icon(Rgb color, Glyph glyph);

// The PNG file of such pixels, or the encoder's reason.
std::expected<std::string, std::string> encode_icon_png(const std::vector<std::uint8_t>& rgba);

// Renders and writes "<safe form of the macro id>.png" in the "shortcut-icons" folder of
// the application-data folder (created 0700 with its parents); answers the file's path.
std::expected<std::filesystem::path, std::string> write_shortcut_icon_file(const std::filesystem::path& app_data_dir,
                                                                           std::string_view macro_id, Rgb color,
                                                                           Glyph glyph);

}  // namespace velto::desktop::launchers
