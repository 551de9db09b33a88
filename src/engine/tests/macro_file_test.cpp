/*
 * Feeds JSON text straight to read_macro_file and checks the record it returns or the exact error
 * text, with no file and no run involved. The first test covers the accepted forms, the second
 * fixes the wording and position of errors about the record's shape, and the third covers text the
 * JSON reader itself gives up on.
 */
#include <gtest/gtest.h>

#include "engine/action.hpp"

namespace velto::engine {
namespace {

// Packs the tolerated oddities into one text: a null description, an absent updated_at, an unknown
// key given twice, a repeated key inside parameters and a null repeat_count.
constexpr const char* kGood = R"({
  "name": "Morning",
  "description": null,
  "version": "1.0",
  "created_at": "2024-01-01",
  "actions": [
    {"id": "a", "action_type": "left_click", "parameters": {"x": 1, "x": 2}, "note": 1, "note": 2},
    {"id": "b", "action_type": "wait", "parameters": {"duration": 10}, "repeat_count": null, "isEnabled": false}
  ]
}
)";

TEST(MacroFile, ReadsTheRecordAndItsActions) {
    auto f = read_macro_file(kGood);
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(f->name, "Morning");
    EXPECT_EQ(f->description, std::nullopt);
    EXPECT_EQ(f->version, "1.0");
    EXPECT_EQ(f->created_at, "2024-01-01");
    // Absent here, while description above is an explicit null; both read as no value.
    EXPECT_EQ(f->updated_at, std::nullopt);
    ASSERT_EQ(f->actions.size(), 2u);
    EXPECT_EQ(f->actions[0].parameters.at("x"), 2) << "inside parameters the last of two keys counts";
    EXPECT_FALSE(f->actions[1].is_enabled);

    // Records may also be arrays with their fields in a fixed order. The outer one needs its 6
    // elements even where they are null, while the action may stop after the repeat count, leaving
    // out its enabled flag.
    auto positional = read_macro_file(R"(["n", null, "1", null, null, [["a", "t", {}, 1]]])");
    ASSERT_TRUE(positional) << positional.error();
    EXPECT_EQ(positional->actions.at(0).repeat_count, 1u);
    // Blanks, tabs and line breaks around the record are accepted; other text after it counts as
    // trailing characters, as the next test shows.
    EXPECT_TRUE(read_macro_file(" \t\r\n{\"name\": \"n\", \"version\": \"1\", \"actions\": []}\n\n"));
}

TEST(MacroFile, ErrorsNameTheCauseAndWhereItWasFound) {
    // Columns count to the character where the reader found the fault: the end of a
    // duplicate key or of a scalar, the opening bracket of a compound, the record's end
    // for a missing field.
    const std::pair<const char*, const char*> cases[] = {
        // A known key twice in one record; unknown keys may repeat.
        {"{\"name\": \"n\",\n \"name\": \"m\", \"version\": \"1\", \"actions\": []}",
         "duplicate field `name` at line 2, column 7"},
        {"{\"name\": \"n\", \"version\": \"1\", \"actions\": [\n  {\"id\": \"a\", \"id\": \"b\", \"action_type\": \"t\", \"parameters\": {}}]}",
         "duplicate field `id` at line 2, column 18"},
        {R"({"name": "n", "version": "1", "created_at": 5, "actions": []})",
         "invalid type: integer `5`, expected a string at line 1, column 45"},
        {"{\"name\": \"n\", \"version\": \"1\", \"actions\": [\n {\"id\": \"a\", \"action_type\": \"t\",\n  \"parameters\": [1]}]}",
         "invalid type: sequence, expected a map at line 3, column 17"},
        {"{\"name\": \"n\", \"version\": \"1\", \"actions\": [\n {\"id\": \"a\", \"action_type\": \"t\", \"parameters\": {},\n  \"repeat_count\": -1}]}",
         "invalid value: integer `-1`, expected u32 at line 3, column 20"},
        {"{\"name\": \"n\", \"version\": \"1\", \"actions\": [\n {\"id\": \"a\", \"parameters\": {}}\n]}",
         "missing field `action_type` at line 2, column 30"},
        {"{\"name\": \"n\", \"actions\": []\n}", "missing field `version` at line 2, column 1"},
        {R"({"name": "n", "version": "1", "actions": {}})", "invalid type: map, expected a sequence at line 1, column 42"},
        {R"({"name": "n", "version": "1", "actions": ["x"]})",
         "invalid type: string \"x\", expected struct MacroAction at line 1, column 45"},
        {R"(["n", null, "1", null, null])",
         "invalid length 5, expected struct MacroFile with 6 elements at line 1, column 28"},
        {R"(["n", null, "1", null, [], []])", "invalid type: sequence, expected a string at line 1, column 24"},
        {R"({"name": "n", "version": "1", "actions": []} x)", "trailing characters at line 1, column 46"},
        {"{\"name\": \"n\", \"version\": \"1\", \"actions\": []}}", "trailing characters at line 1, column 45"},
        {"\xEF\xBB\xBF{\"name\": \"n\", \"version\": \"1\", \"actions\": []}", "expected value at line 1, column 1"},
        {R"(true)", "invalid type: boolean `true`, expected struct MacroFile at line 1, column 4"},
    };
    for (const auto& [text, message] : cases) {
        auto f = read_macro_file(text);
        ASSERT_FALSE(f) << text;
        // The whole text is compared, so a change in wording or in how columns are counted fails
        // here.
        EXPECT_EQ(f.error(), message) << text;
    }
}

TEST(MacroFile, SyntaxErrorsAndDepthKeepTheReadersOwnWords) {
    auto broken = read_macro_file("{\"name\": \"n\",\n  \"version\": }");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("parse error at line 2, column 14: syntax error")) << broken.error();
    // A file cut short is no file followed by something else.
    auto cut = read_macro_file("{\"name\": \"n\", \"actions\": [");
    ASSERT_FALSE(cut);
    // The text is 26 characters long, so column 27 is one past its end.
    EXPECT_TRUE(cut.error().starts_with("parse error at line 1, column 27: syntax error")) << cut.error();

    // The brackets are balanced, so depth is the fault reported, ahead of any complaint that this
    // is not a macro record. Unlike the shape errors, the message has no position.
    auto deep = read_macro_file(std::string(600, '[') + std::string(600, ']'));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error(), "JSON text is nested deeper than 512 levels");

    auto empty = read_macro_file("");
    ASSERT_FALSE(empty);
    // Requires some explanation for empty text without fixing its wording.
    EXPECT_FALSE(empty.error().empty());
}

}  // namespace
}  // namespace velto::engine
