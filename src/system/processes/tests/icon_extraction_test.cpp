/*
 * Checks the encoding of icons and the cache in front of it. The encoding tests decode the data
 * URL again and compare pixels, so they do not depend on how the PNG was compressed. The cache
 * tests use a fake window list that counts how often an icon is read; an unchanged count shows
 * that an answer came from the cache.
 */
#include "system/processes/icon_extraction.hpp"

#include <gtest/gtest.h>

#include "platform/fake/fake_window_list.hpp"
#include "png_check.hpp"

namespace velto::system::processes {
namespace {

using platform::WindowIcon;
using platform::fake::FakeWindowList;

// The third pixel has alpha 0 and must keep it: other pixels have alpha, so the rule for icons
// without any does not apply.
TEST(IconDataUrlTest, AnIconBecomesAPngOfItsSizeWithItsPixelsInRgbaOrder) {
    // 3 by 2: the pixels distinct in every channel, rows top-down.
    const WindowIcon icon{3, 2, {0x80112233, 0xFF445566, 0x00778899, 0x01AABBCC, 0x7FDDEEFF, 0xFF000000}};
    auto url = icon_data_url(icon);
    ASSERT_TRUE(url);
    auto png = test::decode_data_url(*url);
    ASSERT_TRUE(png) << *url;
    EXPECT_EQ(png->width, 3u);
    EXPECT_EQ(png->height, 2u);
    const std::vector<std::uint8_t> expected = {0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66, 0xFF, 0x77, 0x88, 0x99, 0x00,
                                                0xAA, 0xBB, 0xCC, 0x01, 0xDD, 0xEE, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_EQ(png->rgba, expected);
}

TEST(IconDataUrlTest, AnIconWithNoAlphaAtAllIsOpaque) {
    // With alpha 0 throughout, each pixel gets 0xFF instead: 0x00FF0000 comes out as FF 00 00 FF,
    // opaque red.
    auto url = icon_data_url(WindowIcon{2, 1, {0x00FF0000, 0x0000FF00}});
    ASSERT_TRUE(url);
    auto png = test::decode_data_url(*url);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->rgba, (std::vector<std::uint8_t>{0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF}));
}

TEST(IconDataUrlTest, AnIconWithoutPixelsGivesNone) {
    EXPECT_FALSE(icon_data_url(WindowIcon{0, 0, {}}));
    // A size of 4 by 4 needs 16 pixels and only one is there.
    EXPECT_FALSE(icon_data_url(WindowIcon{4, 4, {0xFFFFFFFF}}));  // fewer pixels than its size says
}

// Two executables with one window each: painter's window has an icon, plain's has none. The cache
// belongs to the test and not to the process, so no test sees what another stored.
class IconCacheTest : public ::testing::Test {
protected:
    IconCacheTest() {
        list.set_executable(1, "/usr/bin/painter");
        list.set_executable(2, "/usr/bin/plain");
        platform::TopLevelWindow painter{.id = 0x10, .title = "Paint", .pid = 1};
        platform::TopLevelWindow plain{.id = 0x20, .title = "Plain", .pid = 2};
        list.set_windows({painter, plain});
        list.set_icon(0x10, WindowIcon{32, 32, std::vector<std::uint32_t>(32 * 32, 0xFF336699)});
    }
    FakeWindowList list;
    IconCache cache;
};

TEST_F(IconCacheTest, AnExecutablesIconIsMadeOnceAndAMissingOneIsRemembered) {
    auto first = icon_for_window(list, "/usr/bin/painter", 0x10, cache);
    ASSERT_TRUE(first);
    auto png = test::decode_data_url(*first);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 32u);
    EXPECT_EQ(icon_for_window(list, "/usr/bin/painter", 0x10, cache), first);
    // Two requests, one read: the second answer came from the cache.
    EXPECT_EQ(list.icon_reads(), 1);

    EXPECT_EQ(icon_for_window(list, "/usr/bin/plain", 0x20, cache), std::nullopt);
    // Asking a window that turns out to have no icon counts as a read too, so the count goes from
    // 1 to 2 and must stay there.
    EXPECT_EQ(list.icon_reads(), 2);
    // The window has an icon now, but the executable is known to have none.
    list.set_icon(0x20, WindowIcon{1, 1, {0xFFFFFFFF}});
    EXPECT_EQ(icon_for_window(list, "/usr/bin/plain", 0x20, cache), std::nullopt);
    // The look-up by path shares the entries with the look-up by window, so it does not search the
    // windows again either.
    EXPECT_EQ(get_icon_for_executable(&list, "/usr/bin/plain", cache), std::nullopt);
    EXPECT_EQ(list.icon_reads(), 2);
}

TEST_F(IconCacheTest, TheCacheIsKeyedByTheExactPath) {
    ASSERT_TRUE(icon_for_window(list, "/usr/bin/painter", 0x10, cache));
    // Compares the outer optional: the path is unknown, which is different from known without an
    // icon. Another letter case or a trailing slash makes another key.
    EXPECT_EQ(cache.find("/usr/bin/Painter"), std::nullopt);
    EXPECT_EQ(cache.find("/usr/bin/painter/"), std::nullopt);
    EXPECT_TRUE(cache.find("/usr/bin/painter"));
}

TEST_F(IconCacheTest, ByPathTheIconComesFromAWindowOfThatExecutable) {
    auto url = get_icon_for_executable(&list, "/usr/bin/painter", cache);
    ASSERT_TRUE(url);
    EXPECT_TRUE(test::decode_data_url(*url));
    // A path no window runs has no icon, and is remembered so.
    EXPECT_EQ(get_icon_for_executable(&list, "/usr/bin/gone", cache), std::nullopt);
    // The entry exists but holds nothing. The check that it exists has to come first, because the
    // next line looks inside it.
    ASSERT_TRUE(cache.find("/usr/bin/gone"));
    EXPECT_EQ(*cache.find("/usr/bin/gone"), std::nullopt);
}

}  // namespace
}  // namespace velto::system::processes
