/*
 * Pins how parameters are read out of a JSON object: which key decides, which JSON kinds are
 * accepted and what comes back otherwise. The optional readers take a primary key and an
 * alternative and return an empty optional when nothing fits, while the required ones take one
 * exact key and return an error when it is absent. Integers go through a table that feeds the same
 * text to the signed and the unsigned reader.
 */
#include <gtest/gtest.h>

#include "engine/params.hpp"

namespace velto::engine {
namespace {

using nlohmann::json;

struct IntCase {
    const char* params;
    // Both expectations are 64 bits wide, so -1 and 4294967295 can stand side by side without a
    // sign conversion. An empty optional means the reader must find nothing.
    std::optional<std::int64_t> i32;
    std::optional<std::int64_t> u32;
};

TEST(Params, IntegerLookUpsTakeOnlyIntegersAndThePresentPrimaryKeyDecides) {
    const IntCase cases[] = {
        {R"({})", std::nullopt, std::nullopt},
        {R"({"random_offset_min_x": 7})", 7, 7},
        {R"({"randomOffsetMinX": 7, "random_offset_min_x": 9})", 7, 7},
        // A primary key of the wrong kind is absent; the good alternative is not consulted.
        {R"({"randomOffsetMinX": "7", "random_offset_min_x": 7})", std::nullopt, std::nullopt},
        {R"({"randomOffsetMinX": null, "random_offset_min_x": 7})", std::nullopt, std::nullopt},
        {R"({"randomOffsetMinX": 7.0})", std::nullopt, std::nullopt},
        {R"({"randomOffsetMinX": true})", std::nullopt, std::nullopt},
        {R"({"randomOffsetMinX": -3})", -3, std::nullopt},
        // Narrowing keeps the low 32 bits.
        {R"({"randomOffsetMinX": 4294967297})", 1, 1},
        {R"({"randomOffsetMinX": 4294967295})", -1, 4294967295},
        {R"({"randomOffsetMinX": 9223372036854775807})", -1, 4294967295},
        // Beyond the signed range only the unsigned reader takes it.
        {R"({"randomOffsetMinX": 18446744073709551615})", std::nullopt, 4294967295},
        {R"({"randomOffsetMinX": -9223372036854775808})", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const json p = json::parse(c.params);
        const auto i = get_i32_param(p, "randomOffsetMinX", "random_offset_min_x");
        const auto u = get_u32_param(p, "randomOffsetMinX", "random_offset_min_x");
        // 4294967297 is 2^32 + 1, so its low 32 bits give 1; the largest signed 64-bit value has
        // its low 32 bits all set, which reads as -1 signed and 4294967295 unsigned.
        EXPECT_EQ(i ? std::optional<std::int64_t>(*i) : std::nullopt, c.i32) << c.params;
        EXPECT_EQ(u ? std::optional<std::int64_t>(*u) : std::nullopt, c.u32) << c.params;
    }
}

TEST(Params, IntegersBuiltInCodeCountByTheirValueNotTheirStorage) {
    // A value the program builds itself is a signed integer even when it is positive.
    const json p = {{"count", 5}, {"negative", -5}};
    // json::parse stores a non-negative integer as unsigned, but the literal 5 is an int and is
    // stored as signed, so the table above does not exercise this path.
    EXPECT_EQ(get_u32_param(p, "count", "count"), 5u);
    EXPECT_EQ(get_u32_param(p, "negative", "negative"), std::nullopt);
}

TEST(Params, TextLookUpTakesOnlyStrings) {
    EXPECT_EQ(get_string_param(json{{"key_name", "a"}}, "keyName", "key_name"), "a");
    EXPECT_EQ(get_string_param(json{{"keyName", 5}, {"key_name", "a"}}, "keyName", "key_name"), std::nullopt);
    EXPECT_EQ(get_string_param(json::object(), "keyName", "key_name"), std::nullopt);
}

TEST(Params, RequiredLookUpsUseTheExactKey) {
    const json p = {{"text", "hi"}, {"count", 3}, {"nothing", nullptr}};
    // A key that is present with null counts as found.
    EXPECT_EQ(get_required_param(p, "nothing").value(), nullptr);
    EXPECT_EQ(get_required_string_param(p, "text").value(), "hi");
    // A present value of the wrong kind gives an empty string here, not an error.
    EXPECT_EQ(get_required_string_param(p, "count").value(), "");

    auto missing = get_required_string_param(p, "Text");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(),
              "System Error: Failed to initialize input system: Missing required parameter: Text");
    EXPECT_EQ(missing.error().category(), core::ErrorCategory::InvalidParameters);
}

TEST(Params, StringListsKeepOnlyTheirStrings) {
    EXPECT_EQ(get_string_list_param(json::parse(R"(["ctrl", 5, null, "shift"])")),
              (std::vector<std::string>{"ctrl", "shift"}));
    // A bare string is not treated as a list of one.
    EXPECT_TRUE(get_string_list_param(json("ctrl")).empty());
}

}  // namespace
}  // namespace velto::engine
