#include <gtest/gtest.h>

#include "core/json_places.hpp"

namespace velto::core::json_places {
namespace {

// A shelf holds boxes, each box holds items: lists inside the records of a list.
constexpr std::array<std::string_view, 2> kShelfFields = {"name", "boxes"};
constexpr std::array<std::string_view, 2> kBoxFields = {"label", "items"};
constexpr std::array<std::string_view, 1> kItemFields = {"weight"};
constexpr std::array<ListField, 1> kShelfLists = {{{1, 1}}};
constexpr std::array<ListField, 1> kBoxLists = {{{1, 2}}};
constexpr std::array<RecordKind, 3> kKinds = {{{kShelfFields, kShelfLists}, {kBoxFields, kBoxLists}, {kItemFields}}};

std::expected<PlacedValue, std::string> parse(std::string_view text) {
    return parse_with_places(text, kKinds, ", ", "unreadable");
}

std::string at(std::string_view text, std::size_t kind, std::size_t index, Spot spot, std::size_t field = 0) {
    auto placed = parse(text);
    if (!placed) return "error: " + placed.error();
    return line_and_column(text, placed->places.of(kind, index, spot, field));
}

TEST(JsonPlacesTest, FindsRecordsAndFieldsAtEveryLevel) {
    const std::string text =
        "{\"name\": \"top\",\n"
        " \"boxes\": [\n"
        "  {\"label\": \"a\", \"items\": [{\"weight\": 1}]},\n"
        "  [\"b\", [{\"weight\": 2},\n"
        "          {\"weight\": 30}]]\n"
        "]}";
    struct Case {
        std::size_t kind, index;
        Spot spot;
        std::size_t field;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, Spot::Record, 0, "line 1, column 1"},
        {0, 0, Spot::Field, 0, "line 1, column 14"},  // a scalar's place is where it ends
        {0, 0, Spot::End, 0, "line 6, column 2"},
        {1, 0, Spot::Field, 0, "line 3, column 15"},
        {1, 1, Spot::Record, 0, "line 4, column 3"},  // a record given as an array
        {1, 1, Spot::Field, 1, "line 4, column 9"},   // its fields by position
        {2, 2, Spot::Field, 0, "line 5, column 23"},  // a number ends before the reader's look-ahead
        {2, 2, Spot::End, 0, "line 5, column 24"},
        {2, 0, Spot::Field, 0, "line 3, column 39"},
        {1, 0, Spot::Field, 5, "line 3, column 3"},   // an unknown field: the record's start
        {2, 9, Spot::Record, 0, "line 6, column 2"},  // a record not in the text: the top's end
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(text, c.kind, c.index, c.spot, c.field), c.expected)
            << "kind " << c.kind << " index " << c.index << " field " << c.field;
}

TEST(JsonPlacesTest, RefusesAKnownFieldTwiceOnlyInsideARecord) {
    auto twice = parse("{\"boxes\": [{\"items\": [{\"weight\": 1,\n \"weight\": 2}]}]}");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), "duplicate field `weight` at line 2, column 9");
    // Unknown keys, and keys of values that are no record, may repeat.
    EXPECT_TRUE(parse(R"({"other": 1, "other": 2, "name": {"weight": 1, "weight": 2}})"));
}

TEST(JsonPlacesTest, SyntaxErrorsKeepTheReadersWordsAndTheChosenSeparator) {
    auto trailing = parse_with_places("{} x", kKinds, " ", "unreadable");
    ASSERT_FALSE(trailing);
    EXPECT_EQ(trailing.error(), "trailing characters at line 1 column 4");
    auto broken = parse("{\"name\": 1,, }");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().rfind("parse error at line 1, column 12: syntax error", 0), 0u) << broken.error();
    auto cut = parse("{\"name\": ");
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().rfind("parse error at line 1, column 10: syntax error", 0), 0u) << cut.error();
}

}  // namespace
}  // namespace velto::core::json_places
