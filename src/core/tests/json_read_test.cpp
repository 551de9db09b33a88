/*
 * Pins the exact wording of errors when JSON values are read into C++ types, and the ranges in
 * which integers are accepted. Scalars and lists go through `read<T>`; records go through a
 * `FieldCursor`, which takes an object by field name or an array by position. `read_point` shows
 * the order of calls a record reader uses: the fields, then `finish`, then `failed` before the
 * result is handed out.
 */
#include <gtest/gtest.h>

#include "core/json_read.hpp"

namespace velto::core::json_read {
namespace {

using nlohmann::json;

// The text must be valid JSON, since `json::parse` throws otherwise. An unexpected success comes
// back as "<read>", so it shows up as a plain mismatch in the table.
template <class T>
std::string error_of(const char* text) {
    auto r = read<T>(json::parse(text));
    return r ? "<read>" : r.error();
}

TEST(JsonReadTest, OneWordingForEveryMismatch) {
    struct Case {
        std::string got;
        const char* error;
    };
    // A wrong kind of value is an "invalid type", while an integer outside the range is an
    // "invalid value": 2147483648 is one more than an i32 holds. In a list the error is that of
    // the element, so `[1,"2"]` reports the string.
    const Case cases[] = {
        {error_of<std::string>("3"), "invalid type: integer `3`, expected a string"},
        {error_of<std::string>("-3"), "invalid type: integer `-3`, expected a string"},
        {error_of<std::string>("true"), "invalid type: boolean `true`, expected a string"},
        {error_of<std::string>("null"), "invalid type: null, expected a string"},
        {error_of<std::string>("[]"), "invalid type: sequence, expected a string"},
        {error_of<bool>(R"({"a":1})"), "invalid type: map, expected a boolean"},
        {error_of<bool>(R"("true")"), "invalid type: string \"true\", expected a boolean"},
        {error_of<std::int32_t>("1.5"), "invalid type: floating point `1.5`, expected i32"},
        {error_of<std::int32_t>("2147483648"), "invalid value: integer `2147483648`, expected i32"},
        {error_of<std::int32_t>("-2147483649"), "invalid value: integer `-2147483649`, expected i32"},
        {error_of<std::int64_t>("9223372036854775808"), "invalid value: integer `9223372036854775808`, expected i64"},
        {error_of<std::uint32_t>("4294967296"), "invalid value: integer `4294967296`, expected u32"},
        {error_of<std::uint64_t>("-1"), "invalid value: integer `-1`, expected u64"},
        {error_of<double>(R"("1")"), "invalid type: string \"1\", expected f64"},
        {error_of<std::vector<std::int64_t>>(R"([1,"2"])"), "invalid type: string \"2\", expected i64"},
        {error_of<std::vector<std::string>>(R"({})"), "invalid type: map, expected a sequence"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.error);
}

TEST(JsonReadTest, IntegersReadToTheEdgesOfTheirRange) {
    EXPECT_EQ(read<std::int32_t>(json::parse("-2147483648")).value(), INT32_MIN);
    EXPECT_EQ(read<std::int32_t>(json::parse("2147483647")).value(), INT32_MAX);
    EXPECT_EQ(read<std::uint32_t>(json::parse("4294967295")).value(), UINT32_MAX);
    EXPECT_EQ(read<std::uint64_t>(json::parse("18446744073709551615")).value(), UINT64_MAX);
    EXPECT_EQ(read<std::int64_t>(json::parse("-9223372036854775808")).value(), INT64_MIN);
    // An integer is accepted where a double is wanted, though the table above refuses 1.5 as an
    // i32.
    EXPECT_EQ(read<double>(json::parse("3")).value(), 3.0);
}

struct Point {
    std::int32_t x = 0;
    std::optional<std::string> label;
};

// The order of the calls is the order of the positional form: in `[2,"p"]` the 2 goes to `x` and
// "p" to `label`. The 2 passed to the cursor is the number of fields and appears in the length
// error.
Read<Point> read_point(const json& v) {
    Point p;
    FieldCursor c(v, "Point", 2);
    c.required("x", p.x);
    c.optional("label", p.label);
    c.finish();
    // Errors are kept in the cursor, so one check after `finish` covers all the steps.
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

TEST(JsonReadTest, RecordsReadAsObjectsOrPositionally) {
    // A null label and an unknown key are both accepted in the object form.
    EXPECT_EQ(read_point(json::parse(R"({"x":1,"label":null,"other":0})"))->x, 1);
    EXPECT_EQ(read_point(json::parse(R"([2,"p"])"))->label, "p");
    EXPECT_EQ(read_point(json::parse(R"({"label":"p"})")).error(), "missing field `x`");
    EXPECT_EQ(read_point(json::parse(R"({"x":1,"label":2})")).error(), "invalid type: integer `2`, expected a string");
    EXPECT_EQ(read_point(json::parse(R"("p")")).error(), "invalid type: string \"p\", expected struct Point");
    // By position even the optional label must be present, so one element is too short.
    EXPECT_EQ(read_point(json::parse(R"([1])")).error(), "invalid length 1, expected struct Point with 2 elements");
    EXPECT_EQ(read_point(json::parse(R"([1,"p",3])")).error(), "invalid length 3, expected fewer elements in array");
}

}  // namespace
}  // namespace velto::core::json_read
