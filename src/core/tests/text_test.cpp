/*
 * Checks the text helpers on bytes that are easy to mishandle: embedded NULs, broken UTF-8,
 * multi-byte white space and letters outside ASCII. Tables drive the UTF-8 and lower-case tests,
 * and the rest compare single calls. Strings with a NUL inside need the s suffix or an explicit
 * length, since a plain literal would be cut there.
 */
#include <gtest/gtest.h>

#include "core/text.hpp"

namespace velto::core {
namespace {

using namespace std::string_literals;

struct Utf8Case {
    // Printed on failure to tell which row broke.
    const char* what;
    std::string text;
    bool valid;
    // Holds one U+FFFD for each faulty byte: the cut sequence E2 82 gives two, not one.
    std::string repaired;
};

// Stored texts may hold U+0000; only bytes outside UTF-8 are faults.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", true, ""},
    {"NUL alone", "\0"s, true, "\0"s},
    {"NUL inside", "a\0b"s, true, "a\0b"s},
    {"NUL at both ends", "\0é\0"s, true, "\0é\0"s},
    {"two to four bytes", "é€😀", true, "é€😀"},
    {"stray continuation byte", "a\x80z", false, "a\uFFFDz"},
    {"byte 0xFF after NUL", "a\0\xFFz"s, false, "a\0\uFFFDz"s},
    {"cut sequence at the end", "ab\xE2\x82", false, "ab\uFFFD\uFFFD"},
    {"cut sequence before NUL", "\xE2\x82\0x"s, false, "\uFFFD\uFFFD\0x"s},
    {"overlong NUL", "\xC0\x80", false, "\uFFFD\uFFFD"},
    {"overlong three bytes", "\xE0\x80\xAF", false, "\uFFFD\uFFFD\uFFFD"},
    {"surrogate", "\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},
};

TEST(TextTest, Utf8CheckAndRepairKeepNul) {
    for (const auto& c : kUtf8Cases) {
        EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.what;
        const std::string repaired = make_valid_utf8(c.text);
        EXPECT_EQ(repaired, c.repaired) << c.what;
        EXPECT_EQ(repaired.size(), c.repaired.size()) << c.what;
        // Repaired text must pass the validator, whatever the input was.
        EXPECT_TRUE(is_valid_utf8(repaired)) << c.what;
    }
}

TEST(TextTest, LowerCaseKeepsEverythingAfterNul) {
    struct Case {
        std::string text;
        std::string lower;
    };
    const Case cases[] = {
        {"ÉTÉ", "été"},
        {"A\0B"s, "a\0b"s},
        {"\0\0ÀB\0"s, "\0\0àb\0"s},
        {"X\xFF\0Y"s, "x\uFFFD\0y"s},
    };
    for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.text), c.lower) << c.text.size();
}

TEST(TextTest, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_unicode_whitespace("  name  "), "name");
    // The space between x and y stays, as only the ends are trimmed.
    EXPECT_EQ(trim_unicode_whitespace("\u2003\u00a0x y\u2029\n"), "x y");
    EXPECT_EQ(trim_unicode_whitespace("\u200bzero-width\u200b"), "\u200bzero-width\u200b");  // not White_Space
    EXPECT_EQ(trim_unicode_whitespace("éé"), "éé");
    // With nothing but white space the start moves to the end of the text, leaving an empty view.
    EXPECT_EQ(trim_unicode_whitespace("\u3000\u0085"), "");
}

TEST(Base64, PadsToAMultipleOfFour) {
    EXPECT_EQ(base64_encode(""), "");
    // One byte fills two digits, so two "=" complete the group of four.
    EXPECT_EQ(base64_encode("f"), "Zg==");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_EQ(base64_encode("foo"), "Zm9v");
    // The bits regroup as 62, 63 and 60, covering "+" and "/", the two digits that differ in the
    // URL-safe alphabet.
    EXPECT_EQ(base64_encode("\xFB\xFF"), "+/8=");
}

TEST(TextTest, AsciiCaseMappingLeavesEveryOtherByte) {
    // C3 89 is "É", which must stay upper-case here, unlike in unicode_lower.
    EXPECT_EQ(ascii_lower("Ctrl+Shift+Z \xC3\x89"), "ctrl+shift+z \xC3\x89");
    EXPECT_EQ(ascii_upper("f12 \xC3\xA9"), "F12 \xC3\xA9");
    EXPECT_EQ(ascii_lower(std::string("A\0B", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace velto::core
