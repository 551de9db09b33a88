/*
 * Checks the shortcut icon code from its input texts to the file on disk: how colour and glyph
 * words are read, sample pixels of the rendered image, the PNG encoding, and the file's name,
 * rewriting and folder permissions. The rendered image is a flat RGBA byte vector, which pixel_at
 * reads by column and row.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <array>

#include "desktop/launchers/shortcut_icon.hpp"
#include "desktop/launchers/tests/entry_check.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::launchers {
namespace {

using Pixel = std::array<int, 4>;

// Rows follow one another, four bytes to a pixel: with 256 pixels to a row, column 8 of row 128
// starts at (128 * 256 + 8) * 4 = 131104. The range is not checked, so c and r must lie between 0
// and kIconSize - 1.
Pixel pixel_at(const std::vector<std::uint8_t>& rgba, int c, int r) {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(r) * kIconSize + c) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(ShortcutIconTest, ColourTextsAreReadLeniently) {
    const Rgb green{0x10, 0xB9, 0x81};
    struct Case {
        std::optional<std::string> text;
        Rgb expected;
    };
    // Blanks around the text and repeated hashes are tolerated, but exactly six hex digits must
    // remain. The last text has five characters after the hash yet six bytes in UTF-8, so a byte
    // count alone would accept it.
    const Case cases[] = {
        {"#10B981", green},
        {"#10b981", green},
        {"10B981", green},
        {"##10B981", green},
        {"  #10B981 \t", green},
        {"#10B98", kDefaultIconColor},
        {"blue", kDefaultIconColor},
        {std::nullopt, kDefaultIconColor},
        {"#10B98G", kDefaultIconColor},
        {"#10B9810", kDefaultIconColor},
        {"# 10B981", kDefaultIconColor},
        {"#é0B98", kDefaultIconColor},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_icon_color(c.text), c.expected) << c.text.value_or("(none)");
}

TEST(ShortcutIconTest, OnlyTheExactWordBoltGivesTheBolt) {
    EXPECT_EQ(parse_icon_glyph("bolt"), Glyph::Bolt);
    EXPECT_EQ(parse_icon_glyph("Bolt"), Glyph::Play);
    EXPECT_EQ(parse_icon_glyph("play"), Glyph::Play);
    EXPECT_EQ(parse_icon_glyph(std::nullopt), Glyph::Play);
}

TEST(ShortcutIconTest, PixelsOfTheDefaultIcons) {
    const auto play = render_shortcut_icon(kDefaultIconColor, Glyph::Play);
    const auto bolt = render_shortcut_icon(kDefaultIconColor, Glyph::Bolt);
    struct Case {
        const std::vector<std::uint8_t>* image;
        int c, r;
        Pixel expected;
    };
    // Columns 7 and 8 of row 128 pin the background's left edge. At (24, 24) the colour stays at
    // full strength while alpha drops to 170, so the colour is not multiplied by alpha. Column 97
    // of row 128 is white for the bolt but background for play, which tells the glyphs apart.
    const Case cases[] = {
        {&play, 0, 0, {0, 0, 0, 0}},
        {&play, 7, 128, {0, 0, 0, 0}},
        {&play, 8, 128, {107, 65, 234, 255}},
        {&play, 24, 24, {107, 65, 234, 170}},
        {&play, 128, 128, {255, 255, 255, 255}},
        {&play, 97, 128, {107, 65, 234, 255}},
        {&bolt, 97, 128, {255, 255, 255, 255}},
        {&bolt, 140, 100, {107, 65, 234, 255}},
        {&play, 255, 255, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel_at(*c.image, c.c, c.r), c.expected) << (c.image == &play ? "play " : "bolt ") << c.c << "," << c.r;
}

TEST(ShortcutIconTest, ThePngDecodesToTheSamePixels) {
    const auto rgba = render_shortcut_icon(Rgb{0x10, 0xB9, 0x81}, Glyph::Bolt);
    auto png = encode_icon_png(rgba);
    ASSERT_TRUE(png) << png.error();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png->data(), png->size()));
    EXPECT_EQ(image.width, 256u);
    EXPECT_EQ(image.height, 256u);
    // The format is set before PNG_IMAGE_SIZE, which depends on it: 256 * 256 * 4 = 262144 bytes
    // here.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(back, rgba);
}

TEST(ShortcutIconTest, TheIconFileIsNamedAfterTheSafeMacroIdAndRewritten) {
    test::TempDir tmp;
    auto first = write_shortcut_icon_file(tmp.path(), "a/b:c", kDefaultIconColor, Glyph::Play);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, tmp / "shortcut-icons" / "a_b_c.png");
    // Read before the second write, which replaces the contents at the same path.
    const std::string play = test::entries::slurp(*first);
    auto second = write_shortcut_icon_file(tmp.path(), "a/b:c", kDefaultIconColor, Glyph::Bolt);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *first);
    EXPECT_NE(test::entries::slurp(*second), play);
    EXPECT_EQ(std::filesystem::status(tmp / "shortcut-icons").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(ShortcutIconTest, AnIconFolderThatCannotBeMadeIsAnError) {
    test::TempDir tmp;
    std::ofstream(tmp / "shortcut-icons") << "a file where the folder goes";
    EXPECT_FALSE(write_shortcut_icon_file(tmp.path(), "id", kDefaultIconColor, Glyph::Play));
}

}  // namespace
}  // namespace velto::desktop::launchers
