/*
 * Checks how a request address becomes a served file: the path is cut out of the URI, turned into
 * a table key, looked up with fallbacks, then decompressed and given a content type. Most tests
 * run rows of inputs against a table generated from the fixture folder, so expected keys and types
 * depend on the files there. The last test builds its own table to reach the decoding failure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/assets/asset_server.hpp"

namespace velto::app::assets {
// The definition is in generated code, so this declaration has to stay in the same namespace to
// link.
const AssetTable& fixture_assets();  // generated from tests/fixtures/dist
}

namespace {

using velto::app::assets::asset_key_for_path;
using velto::app::assets::content_type_for;
using velto::app::assets::fixture_assets;
using velto::app::assets::resolve_asset;
using velto::app::assets::uri_path;

// Binary mode keeps the bytes unchanged for the comparison. A file that cannot be opened gives an
// empty string, not an error.
std::string fixture_file(const std::string& rel) {
    std::ifstream in(std::string(VELTO_ASSET_FIXTURE_DIR) + "/" + rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In the last row the single byte FF becomes the three bytes EF BF BD. That literal is split
// because the "b" of "byte" is a hex digit and would otherwise be read as part of \xBD.
TEST(AssetKey, FormsKeysFromRequestPaths) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/app.js/", "/assets/app.js"},    // one trailing "/" dropped
        {"/macros//", "/macros"},                 // the rest collapses as a separator
        {"//assets///app.js", "/assets/app.js"},  // repeated separators collapse
        {"/assets/with%20space.js", "/assets/with space.js"},
        {"/assets%2Fapp.js", "/assets/app.js"},  // decoded before the split
        {"/a%zzb", "/a%zzb"},                    // not an escape: kept as written
        {"/caf%C3%A9", "/caf\xC3\xA9"},
        {"/bad%FFbyte",
         "/bad\xEF\xBF\xBD"
         "byte"},  // invalid UTF-8 → U+FFFD
    };
    for (const auto& c : cases) EXPECT_EQ(asset_key_for_path(c.path), c.key) << "path " << c.path;
}

TEST(AssetKey, UriPathDropsSchemeHostQueryAndFragment) {
    EXPECT_EQ(uri_path("velto://localhost/index.html?overlay=1"), "/index.html");
    // Without a slash after the host the path is empty, which asset_key_for_path maps to
    // "/index.html" just like "/".
    EXPECT_EQ(uri_path("velto://localhost"), "");
    // The page's own route sits behind the "#", so it never takes part in the lookup.
    EXPECT_EQ(uri_path("velto://localhost/#/macros"), "/");
    EXPECT_EQ(uri_path("/assets/a.js?v=2#x"), "/assets/a.js");
}

// "/about" is found once ".html" is added and "/guide" once "/index.html" is added. A key that
// matches in no form gets the root page, so even a missing picture resolves instead of failing.
TEST(AssetResolution, FollowsTheFallbackOrder) {
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index", "/index.html"},        // key + ".html"
        {"/about", "/about.html"},        // key + ".html"
        {"/guide", "/guide/index.html"},  // key + "/index.html"
        {"/guide/", "/guide/index.html"},
        {"/macros", "/index.html"},                       // a route of the page's router
        {"/assets/missing-00000000.png", "/index.html"},  // not in the table
        {"/assets/index-a1b2c3d4.js/", "/assets/index-a1b2c3d4.js"},
        {"/assets/index%2Da1b2c3d4.js", "/assets/index-a1b2c3d4.js"},
        {"/assets/with%20space.js", "/assets/with space.js"},
    };
    for (const auto& c : cases) {
        auto served = resolve_asset(fixture_assets(), c.path);
        // The result is dereferenced next, so a failed lookup must end the test here; a wrong key
        // only fails its own row.
        ASSERT_TRUE(served) << c.path;
        EXPECT_EQ(served->key, c.key) << c.path;
    }
}

// The table holds compressed data, so equality with the file on disk shows that decoding loses
// nothing, for text and for a binary picture.
TEST(AssetResolution, ServesTheOriginalBytes) {
    for (const char* rel : {"index.html", "assets/index-a1b2c3d4.js", "assets/picture-33333333.png"}) {
        auto served = resolve_asset(fixture_assets(), std::string("/") + rel);
        ASSERT_TRUE(served) << rel;
        EXPECT_EQ(served->body, fixture_file(rel)) << rel;
    }
    // "/" and "/index.html" are the same document.
    EXPECT_EQ(resolve_asset(fixture_assets(), "/")->body, resolve_asset(fixture_assets(), "/index.html")->body);
}

// The type belongs to the file served, not the path asked for: "/macros" falls back to the index
// page and is therefore "text/html". Both font formats are expected to share one type.
TEST(AssetResolution, ContentTypesOfServedFiles) {
    struct Case {
        const char* path;
        const char* type;
    } cases[] = {
        {"/", "text/html"},
        {"/macros", "text/html"},
        {"/assets/index-a1b2c3d4.js", "text/javascript"},
        {"/assets/index-e5f6a7b8.css", "text/css"},
        {"/assets/picture-33333333.png", "image/png"},
        {"/assets/sound-44444444.mp3", "audio/mpeg"},
        {"/assets/face-11111111.woff2", "application/font-woff"},
        {"/assets/face-22222222.woff", "application/font-woff"},
        {"/assets/logo-55555555.svg", "image/svg+xml"},
        {"/assets/blob-66666666.bin", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        auto served = resolve_asset(fixture_assets(), c.path);
        ASSERT_TRUE(served) << c.path;
        EXPECT_EQ(served->content_type, c.type) << c.path;
    }
}

TEST(AssetContentType, SignatureWinsOverTheExtensionExceptForSvg) {
    EXPECT_EQ(content_type_for("/assets/a.bin", "\x89PNG\r\n\x1a\nrest"), "image/png");
    // "ID3" opens the tag at the head of many MP3 files, so the content overrides ".js".
    EXPECT_EQ(content_type_for("/assets/a.js", "ID3\3rest"), "audio/mpeg");
    // The upper-case extension also shows that case is ignored when matching it.
    EXPECT_EQ(content_type_for("/assets/a.SVG", "\x89PNG\r\n\x1a\nrest"), "image/svg+xml");
    // "BM" is the signature of a bitmap file, which this script happens to start with; the
    // extension has to decide here.
    EXPECT_EQ(content_type_for("/assets/BMW.js", "BMW = 1;"), "text/javascript");  // text is not sniffed
    // With neither a known signature nor an extension, the generic binary type is left.
    EXPECT_EQ(content_type_for("/LICENSE", "text"), "application/octet-stream");
}

TEST(AssetTable, LookupIsExact) {
    const auto& table = fixture_assets();
    EXPECT_NE(table.find("/index.html"), nullptr);
    // Each near miss differs in one way: letter case, a missing last letter, no leading slash, a
    // trailing space. Any leniency belongs in the key building and fallbacks, not in find.
    EXPECT_EQ(table.find("/INDEX.html"), nullptr);
    EXPECT_EQ(table.find("/index.htm"), nullptr);
    EXPECT_EQ(table.find("index.html"), nullptr);
    EXPECT_EQ(table.find("/index.html "), nullptr);
}

TEST(AssetTable, CorruptStreamIsNotServed) {
    static const velto::app::assets::AssetEntry entries[] = {{"/index.html", "not brotli at all"}};
    velto::app::assets::AssetTable broken{entries, 1};
    // "/" does reach the only entry, so the empty result comes from decoding its body, not from a
    // failed lookup.
    EXPECT_FALSE(resolve_asset(broken, "/"));
    EXPECT_FALSE(velto::app::assets::brotli_decode(""));  // an empty stream is truncated, not empty content
}

}  // namespace
