// The matching module as the program loads it: from its file, found by its entry, searching
// what the linked-in matching searches; and what a missing or foreign file gives.
#include "vision/matching/module_loader.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "vision/screenshots/png.hpp"

namespace velto::vision::matching {
namespace {

// Noise in BGRA, the same for the same seed.
platform::ScreenImage noise(int width, int height, std::uint32_t seed) {
    platform::ScreenImage image;
    image.width = width;
    image.height = height;
    // Rows follow each other without padding, 4 bytes a pixel. cut() relies on this when it copies
    // a whole stride for each row.
    image.stride = static_cast<std::size_t>(width) * 4;
    image.pixels.resize(image.stride * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // Unsigned arithmetic wraps at 32 bits, which is defined and part of the generator. The
        // top byte is used because the low bits of such a sequence repeat soon.
        seed = seed * 1664525u + 1013904223u;
        image.pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(seed >> 24);
    }
    return image;
}

// noise() only supplies a buffer of the right size, and each row is then overwritten. Nothing
// checks the bounds, so the rectangle must lie inside the source.
platform::ScreenImage cut(const platform::ScreenImage& from, int x, int y, int width, int height) {
    platform::ScreenImage part = noise(width, height, 0);
    for (int row = 0; row < height; ++row)
        std::copy_n(from.row(y + row) + static_cast<std::size_t>(x) * 4, part.stride, part.row(row));
    return part;
}

// The module takes the template as encoded bytes but the screen as pixels, so only templates pass
// through here.
std::vector<std::uint8_t> png_of(const platform::ScreenImage& image) {
    auto png = screenshots::encode_png(image);
    EXPECT_TRUE(png.has_value());
    return {png->begin(), png->end()};
}

TEST(MatchingModule, SearchesFromItsFile) {
    auto entry = load_matching_module(VELTO_TEST_MATCHING_MODULE);
    ASSERT_TRUE(entry.has_value()) << entry.error();
    const platform::ScreenImage screen = noise(200, 150, 7);

    // The centre is 120 + 30 / 2 = 135 and 40 + 20 / 2 = 50.
    const auto there = png_of(cut(screen, 120, 40, 30, 20));
    auto found = (*entry)->find_template(there, screen, 0.8, "auto");
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_TRUE(found->found);
    EXPECT_EQ(found->x, 135);
    EXPECT_EQ(found->y, 50);

    // Noise of another seed, so nothing on the screen resembles it.
    const auto elsewhere = png_of(noise(30, 20, 99));
    auto absent = (*entry)->find_template(elsewhere, screen, 0.8, "auto");
    ASSERT_TRUE(absent.has_value()) << absent.error();
    EXPECT_FALSE(absent->found);

    // The module's own texts come back as they are.
    const std::vector<std::uint8_t> no_bytes;
    auto refused = (*entry)->find_template(no_bytes, screen, 0.8, "auto");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Template file is empty");

    // Loading it again hands out the same entry.
    auto again = load_matching_module(VELTO_TEST_MATCHING_MODULE);
    ASSERT_TRUE(again.has_value());
    // Compares the pointers themselves, not what they point to.
    EXPECT_EQ(*again, *entry);
}

TEST(MatchingModule, AFileThatIsNotTheModuleIsAnError) {
    // Three different failures: a file that does not exist, a real library that loads but is not
    // the matching module, and no path at all.
    const struct {
        std::filesystem::path file;
        std::string starts;
    } cases[] = {
        {"/nonexistent/matching-module/libvelto_matching.so", "The image matching module could not be loaded: "},
        {"libz.so.1", "The image matching module libz.so.1 is not one of this version of Velto"},
        {"", "The image matching module's folder is unknown"},
    };
    for (const auto& c : cases) {
        auto entry = load_matching_module(c.file);
        ASSERT_FALSE(entry.has_value()) << c.file;
        // Only the beginning is compared, since the rest may carry the system's own words.
        EXPECT_TRUE(entry.error().starts_with(c.starts)) << entry.error();
    }
}

TEST(MatchingModule, TheProgramKeepsItBesideItself) {
    // Only the last two parts of the path are checked, because the folder above them depends on
    // where the test program lies.
    const auto file = default_module_file();
    EXPECT_EQ(file.filename(), "libvelto_matching.so");
    EXPECT_EQ(file.parent_path().filename(), "matching-module");
}

}  // namespace
}  // namespace velto::vision::matching
