/*
 * Checks the steps around JSON parsing: a depth limit, error texts without the library's prefix,
 * and the replacement of unpaired surrogate escapes. The depth check works on the raw text, so
 * text that is too deep is refused with a message and yields no value.
 */
#include <gtest/gtest.h>

#include "core/json_text.hpp"

namespace velto::core {
namespace {

std::string nested(std::size_t levels, char open = '[', char close = ']') {
    return std::string(levels, open) + std::string(levels, close);
}

TEST(JsonDepthTest, CountsOnlyBracketsOutsideStrings) {
    // The limit is inclusive: 512 levels pass and 513 fail.
    EXPECT_FALSE(json_depth_error(nested(512)));
    EXPECT_EQ(json_depth_error(nested(513)), "JSON text is nested deeper than 512 levels");
    EXPECT_EQ(json_depth_error(nested(4, '{', '}'), 3), "JSON text is nested deeper than 3 levels");
    // Brackets inside strings, escaped quotes included, are text.
    EXPECT_FALSE(json_depth_error(R"({"a":"[[[[\"[[[["})", 2));
    // Depth counts the brackets open at one time, so three neighbours of two levels each stay at
    // 2.
    EXPECT_FALSE(json_depth_error("[[]][[]][[]]", 2));
}

TEST(JsonDepthTest, ParseRefusesDeepTextWithoutCrashing) {
    // A hundred thousand levels overflowed the stack when the value was copied or written out.
    auto r = parse_json_text(nested(100000));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "JSON text is nested deeper than 512 levels");
    auto ok = parse_ordered_json_text(nested(512));
    ASSERT_TRUE(ok);
    // 512 opening and 512 closing brackets come back, 1024 characters.
    EXPECT_EQ(ok->dump().size(), 1024u);
}

TEST(JsonTextTest, ReaderErrorsLoseTheirExceptionPrefix) {
    // The text ends after five characters, so the error is at column 6.
    auto r = parse_json_text("{\"a\":");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("parse error at line 1, column 6: syntax error", 0), 0u) << r.error();
}

TEST(LoneSurrogateTest, OnlyUnpairedEscapesInStringsAreReplaced) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"(["a\ud800b"])", R"(["a\uFFFDb"])"},
        {R"(["\udc00"])", R"(["\uFFFD"])"},
        {R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},  // a proper pair stays
        {R"(["\ud83d\ud83d\ude00"])", R"(["\uFFFD\ud83d\ude00"])"},
        {R"(["\\ud800"])", R"(["\\ud800"])"},  // an escaped backslash, then text
        {R"(["x\ud800"])", R"(["x\uFFFD"])"},
        {R"({"\ud800":1})", R"({"\uFFFD":1})"},
        {R"(["\u0041"])", R"(["\u0041"])"},
    };
    for (const auto& c : cases) EXPECT_EQ(replace_lone_surrogate_escapes(c.in), c.out) << c.in;
    auto parsed = parse_json_text(R"({"value":"a\ud800b"})", {.replace_lone_surrogates = true});
    ASSERT_TRUE(parsed);
    // The bytes are U+FFFD in UTF-8. The literal is split because "b" is a hex digit and would
    // join the last escape.
    EXPECT_EQ((*parsed)["value"],
              "a\xEF\xBF\xBD"
              "b");
    // Replacement has to be asked for; by default a lone surrogate is an error.
    EXPECT_FALSE(parse_json_text(R"({"value":"a\ud800b"})"));
}

}  // namespace
}  // namespace velto::core
