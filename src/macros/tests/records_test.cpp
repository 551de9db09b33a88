/*
 * Checks how macro records are read from JSON, written to JSON and interpreted from loosely typed
 * database values. The readers take a record either as an object with named members or as an array
 * of values in field order, and report the first problem in a fixed wording. The writers are held
 * to exact text, and the moving and streaming variants must give the same reply as the plain copy.
 * The graph and column tests cover the opposite attitude: there, unusable input quietly yields
 * zero, a default or nothing instead of an error. No test here opens a database.
 */
#include <gtest/gtest.h>

#include "macros/graph_count.hpp"
#include "macros/models.hpp"
#include "macros/row_reading.hpp"

using nlohmann::json;
using namespace velto;
using macros::models::read_macro;
using macros::models::read_macro_action;

namespace {

// A valid record with all 17 members, optional ones included, from which the cases remove or
// replace one thing at a time. Several values differ from a new record's defaults, such as
// `is_enabled` being false, so a member that is not read shows up.
json macro_object() {
    return json{{"id", "m1"},
                {"name", "Macro"},
                {"created_at", 10},
                {"updated_at", 20},
                {"last_opened", 30},
                {"is_favorite", true},
                {"is_enabled", false},
                {"folder_id", "f"},
                {"version", 1},
                {"tags", "a b"},
                {"execution_count", 4},
                {"icon_name", "KivoIcon"},
                {"icon_color", "blue"},
                {"shortcut", "Ctrl+K"},
                {"execution_mode", "instant"},
                {"actions_count", 999},
                {"graph_json", "{\"nodes\":[]}"}};
}

// The counterpart for actions, with all 13 members set.
json action_object() {
    return json{{"id", "a1"},         {"macro_id", "m1"},   {"action_type", "left_click"}, {"category", "Souris"},
                {"parameters", "{}"}, {"description", "d"}, {"repeat_count", 2},           {"position", 0},
                {"position_x", 1.5},  {"position_y", -2.0}, {"is_enabled", true},          {"created_at", 1},
                {"updated_at", 2}};
}

// Works on its own copy, so the base object can be used inline; erasing a key that is not there
// does nothing.
json without(json j, std::initializer_list<const char*> keys) {
    for (auto k : keys) j.erase(k);
    return j;
}
// Replaces the member or adds it if missing, which is how the cases also bring in unknown keys.
json with(json j, const char* key, json value) {
    j[key] = std::move(value);
    return j;
}

}  // namespace

TEST(MacroReader, ReadsEveryFieldOfAnObject) {
    auto m = read_macro(macro_object());
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->id, "m1");
    // Comparing an optional with a plain value fails when it is empty too, so no separate check
    // for presence is needed.
    EXPECT_EQ(m->last_opened, 30);
    EXPECT_TRUE(m->is_favorite);
    EXPECT_FALSE(m->is_enabled);
    EXPECT_EQ(m->folder_id, "f");
    EXPECT_EQ(m->shortcut, "Ctrl+K");
    EXPECT_EQ(m->execution_mode, "instant");
    EXPECT_EQ(m->graph_json, "{\"nodes\":[]}");
}

struct ReaderCase {
    const char* label;
    json input;
    const char* error;  // nullptr: accepted
};

// Each `ReaderCase` runs as a test of its own, so one failing case does not hide the others.
class MacroReaderErrors : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(MacroReaderErrors, GivesTheReadersMessage) {
    const auto& c = GetParam();
    auto m = read_macro(c.input);
    if (c.error == nullptr) {
        // The text after `<<` is evaluated only when the check fails, so `error()` is not asked of
        // a successful result.
        EXPECT_TRUE(m) << c.label << ": " << m.error();
    } else {
        ASSERT_FALSE(m) << c.label;
        EXPECT_EQ(m.error(), c.error) << c.label;
    }
}

// A missing optional member and a null one are equal, but a required member given null is a type
// error, not a missing field. 9223372036854775808 is one more than the largest int64; it is parsed
// from text because no signed literal can hold it. In the positional form values are checked from
// left to right: `["m1", 5]` fails on the kind of its second value before its length matters,
// while three good values fail on length. All 17 places must be filled, with null for an absent
// optional, and an eighteenth is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroReaderErrors,
    ::testing::Values(
        ReaderCase{"actions_count is required although ignored", without(macro_object(), {"actions_count"}),
                   "missing field `actions_count`"},
        ReaderCase{"optional fields may be missing",
                   without(macro_object(), {"last_opened", "folder_id", "shortcut", "graph_json"}), nullptr},
        ReaderCase{"optional fields may be null", with(with(macro_object(), "shortcut", nullptr), "last_opened", nullptr),
                   nullptr},
        ReaderCase{"extra members are ignored", with(macro_object(), "unknown", json::array()), nullptr},
        ReaderCase{"a bool is not a number", with(macro_object(), "is_enabled", 1),
                   "invalid type: integer `1`, expected a boolean"},
        ReaderCase{"no fraction for an integer", with(macro_object(), "created_at", 1.5),
                   "invalid type: floating point `1.5`, expected i64"},
        ReaderCase{"an integer past int64", with(macro_object(), "updated_at", json::parse("9223372036854775808")),
                   "invalid value: integer `9223372036854775808`, expected i64"},
        ReaderCase{"int64 bounds are accepted", with(macro_object(), "updated_at", json::parse("-9223372036854775808")),
                   nullptr},
        ReaderCase{"a required field given null", with(macro_object(), "name", nullptr),
                   "invalid type: null, expected a string"},
        ReaderCase{"keys are case-sensitive", without(with(macro_object(), "Name", "x"), {"name"}), "missing field `name`"},
        ReaderCase{"text is not converted", with(macro_object(), "tags", 5), "invalid type: integer `5`, expected a string"},
        ReaderCase{"an optional field of the wrong kind", with(macro_object(), "shortcut", true),
                   "invalid type: boolean `true`, expected a string"},
        ReaderCase{"neither object nor array", json("m1"), "invalid type: string \"m1\", expected struct Macro"},
        ReaderCase{"too few positional values", json::array({"m1", "Macro", 1}),
                   "invalid length 3, expected struct Macro with 17 elements"},
        ReaderCase{"positional form",
                   json::array({"m1", "Macro", 1, 2, nullptr, false, true, nullptr, 1, "", 0, "i", "c", nullptr, "debounce",
                                0, nullptr}),
                   nullptr},
        ReaderCase{"too many positional values",
                   json::array({"m1", "Macro", 1, 2, nullptr, false, true, nullptr, 1, "", 0, "i", "c", nullptr, "debounce",
                                0, nullptr, 7}),
                   "invalid length 18, expected fewer elements in array"},
        ReaderCase{"a positional value of the wrong kind", json::array({"m1", 5}),
                   "invalid type: integer `5`, expected a string"}));

TEST(MacroActionReader, OptionalFieldsAndFloats) {
    auto a =
        read_macro_action(without(action_object(), {"category", "description", "repeat_count", "position_x", "position_y"}));
    ASSERT_TRUE(a) << a.error();
    EXPECT_FALSE(a->category);
    EXPECT_FALSE(a->repeat_count);
    EXPECT_FALSE(a->position_x);

    // A whole number is accepted where a float is expected; the reverse, a fraction for an integer
    // field, is an error in the macro reader.
    auto b = read_macro_action(with(action_object(), "position_x", 120));
    ASSERT_TRUE(b) << b.error();
    EXPECT_EQ(b->position_x, 120.0);

    // `is_enabled` is required in the input even though a newly made record has a default for it.
    auto c = read_macro_action(without(action_object(), {"is_enabled"}));
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error(), "missing field `is_enabled`");

    // Both values are of the right kind, so the complaint is about the length.
    auto d = read_macro_action(json::array({"a", "m"}));
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error(), "invalid length 2, expected struct MacroAction with 13 elements");

    auto e = read_macro_action(with(action_object(), "position_y", "1"));
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), "invalid type: string \"1\", expected f64");
}

TEST(MacroActionReader, ListMustBeAnArray) {
    auto empty = macros::models::read_macro_actions(json::array());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // An empty object is not taken for an empty list.
    auto object = macros::models::read_macro_actions(json::object());
    ASSERT_FALSE(object);
    EXPECT_EQ(object.error(), "invalid type: map, expected a sequence");
    // One bad element fails the whole list, although the first is valid; the message does not say
    // which element it was.
    auto bad = macros::models::read_macro_actions(json::array({action_object(), 3}));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "invalid type: integer `3`, expected struct MacroAction");
}

TEST(UpdateShortcutParamsReader, CamelCaseKeys) {
    // In the object form both optional members may be left out.
    auto only_id = macros::repository::read_update_shortcut_params(json{{"macroId", "m"}});
    ASSERT_TRUE(only_id) << only_id.error();
    EXPECT_EQ(only_id->macro_id, "m");
    EXPECT_FALSE(only_id->shortcut);
    EXPECT_FALSE(only_id->execution_mode);

    auto snake = macros::repository::read_update_shortcut_params(json{{"macro_id", "m"}});
    ASSERT_FALSE(snake);
    EXPECT_EQ(snake.error(), "missing field `macroId`");

    // The parentheses matter: `json{3}` would build the array `[3]` and test the positional form
    // instead.
    auto scalar = macros::repository::read_update_shortcut_params(json(3));
    ASSERT_FALSE(scalar);
    EXPECT_EQ(scalar.error(), "invalid type: integer `3`, expected struct UpdateShortcutParams");

    // The positional form needs all three places, with null for an absent value; the shorter array
    // below is refused although only optional values are missing from it.
    auto positional = macros::repository::read_update_shortcut_params(json::array({"m", "Ctrl+A", nullptr}));
    ASSERT_TRUE(positional);
    EXPECT_EQ(positional->shortcut, "Ctrl+A");
    auto short_array = macros::repository::read_update_shortcut_params(json::array({"m"}));
    ASSERT_FALSE(short_array);
    EXPECT_EQ(short_array.error(), "invalid length 1, expected struct UpdateShortcutParams with 3 elements");
}

TEST(RecordJson, CompactInFieldOrderWithNulls) {
    // Only the texts without a useful default are set, so the expected text also fixes the
    // defaults: enabled, version 1, and null for each absent optional.
    macros::models::Macro m;
    m.id = "m";
    m.name = "N";
    m.icon_name = "KivoIcon";
    m.icon_color = "blue";
    m.execution_mode = "debounce";
    EXPECT_EQ(macros::models::to_json(m).dump(),
              R"({"id":"m","name":"N","created_at":0,"updated_at":0,"last_opened":null,"is_favorite":false,)"
              R"("is_enabled":true,"folder_id":null,"version":1,"tags":"","execution_count":0,"icon_name":"KivoIcon",)"
              R"("icon_color":"blue","shortcut":null,"execution_mode":"debounce","actions_count":0,"graph_json":null})");

    macros::models::MacroAction a;
    a.id = "a";
    a.macro_id = "m";
    a.action_type = "left_click";
    a.parameters = "{}";
    a.position_x = 120.0;
    macros::models::MacroWithActions both{m, {a}};
    auto j = macros::models::to_json(both);
    // Field order is part of the result: with sorted keys, `actions` would come first.
    EXPECT_EQ(j.begin().key(), "macro_info");
    // 120.0 must keep its fraction in the text, so that it is still a floating-point value to
    // whoever reads it.
    EXPECT_EQ(j["actions"][0].dump(),
              R"({"id":"a","macro_id":"m","action_type":"left_click","category":null,"parameters":"{}",)"
              R"("description":null,"repeat_count":null,"position":0,"position_x":120.0,"position_y":null,)"
              R"("is_enabled":true,"created_at":0,"updated_at":0})");
}

// The command hands its records over to the reply, texts moved rather than copied: the
// reply is the one a copy gives, set and empty fields alike.
TEST(RecordJson, AMacroMovedIntoItsReplyGivesTheReplyOfACopy) {
    auto m = read_macro(macro_object());
    ASSERT_TRUE(m);
    macros::models::MacroWithActions macro{*m, {}};
    for (int i = 0; i < 3; ++i) {
        auto a = read_macro_action(
            i == 1 ? without(action_object(), {"category", "description", "repeat_count", "position_x"}) : action_object());
        ASSERT_TRUE(a) << a.error();
        // Short texts usually live inside the string object, where a move is just a copy. Id and
        // parameters are made long so that the move really hands over memory.
        a->id = "a-long-enough-to-live-outside-the-text-" + std::to_string(i);
        a->parameters = R"({"text":"é — a long text of parameters that no short-text buffer holds"})";
        a->position = i;
        macro.actions.push_back(*a);
    }
    // The copying call has to come first, because the move leaves the texts of `macro` in an
    // unspecified state.
    const auto copied = macros::models::to_json(macro);
    auto moved = macros::models::to_json(std::move(macro));
    EXPECT_EQ(moved.dump(), copied.dump());
    // Action 1 was read without its optional members; they must appear as null and not vanish from
    // the reply.
    EXPECT_TRUE(moved["actions"][1]["category"].is_null());
    EXPECT_EQ(moved["actions"][2]["id"], "a-long-enough-to-live-outside-the-text-2");
}

// The records the bridge writes straight out make, built, the reply to_json makes: a table
// of macros with no action, unicode and nested parameters, absent fields, and many actions.
TEST(RecordJson, TheStreamedReplyBuiltIsTheReply) {
    auto m = read_macro(macro_object());
    ASSERT_TRUE(m);
    std::vector<macros::models::MacroWithActions> macros;
    // The macro without actions covers an empty table.
    macros.push_back({*m, {}});
    macros::models::MacroWithActions varied{*m, {}};
    const std::string parameters[] = {R"({"text":"caf\u00e9 é 😀 \u2028","nested":{"a":[1,{"b":null}],"c":{"d":[]}}})", "",
                                      "{}", "line\nnext \"quoted\"", std::string("nul\0end", 8)};
    // Absent members repeat every 3 actions, disabled ones every 4 and parameter texts every 5, so
    // the combinations vary. Action 31, for example, lacks its optional members, is enabled and
    // has empty parameters.
    for (int i = 0; i < 40; ++i) {
        auto a = read_macro_action(
            i % 3 == 1 ? without(action_object(), {"category", "description", "repeat_count", "position_x", "position_y"})
                       : action_object());
        ASSERT_TRUE(a) << a.error();
        a->id = "a-" + std::to_string(i) + " é";
        a->parameters = parameters[i % 5];
        a->position = i;
        a->is_enabled = i % 4 != 0;
        // Negative zero equals zero when compared as a number, so only the comparison of the
        // dumped texts can notice a lost sign.
        if (i % 3 == 2) a->position_x = -0.0;
        // Each action also forms a macro of its own, so that a failure points to the action that
        // causes it.
        macros.push_back({*m, {*a}});
        varied.actions.push_back(*a);
    }
    macros.push_back(varied);
    macros::models::MacroWithActions large{*m, {}};
    // The 40 actions are repeated 125 times, ids included, so the table has to accept equal ids.
    for (int i = 0; i < 5000; ++i) large.actions.push_back(varied.actions[static_cast<std::size_t>(i % 40)]);
    macros.push_back(large);
    for (std::size_t i = 0; i < macros.size(); ++i) {
        macros::models::ActionTable table;
        // The table is first checked by itself: what goes in must come out equal, at the same
        // index. A difference in the reply below then lies in the writing, not in the storage.
        for (const auto& a : macros[i].actions) ASSERT_TRUE(table.add(a));
        ASSERT_EQ(table.size(), macros[i].actions.size());
        for (std::size_t r = 0; r < table.size(); ++r) EXPECT_EQ(table.action(r), macros[i].actions[r]) << i << " " << r;
        const auto expected = macros::models::to_json(macros[i]);
        // `streamed_json` takes its macro by move, so it gets a copy and the original stays
        // intact.
        auto copy = macros[i];
        const auto streamed = macros::models::streamed_json(std::move(copy));
        EXPECT_EQ(streamed->member, "actions");
        // `built()` puts the streamed part back into a whole document, and the dumped texts must
        // agree in field order as well as in values.
        EXPECT_EQ(streamed->built().dump(), expected.dump()) << "macro " << i;
    }
}

TEST(RecordJson, ReadBackGivesTheSameRecord) {
    auto m = read_macro(macro_object());
    ASSERT_TRUE(m);
    // Going through text proves that the writer emits each member the reader requires, under the
    // same name. Parsing may reorder the members, which the object form does not mind.
    auto again = read_macro(json::parse(macros::models::to_json(*m).dump()));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *m);
}

namespace {
// A graph of one node whose member "p" holds `levels` nested arrays: 3 + levels deep in all.
std::string graph_with_deep_node(std::size_t levels) {
    // 509 levels thus give exactly 512, the last depth that is counted, and 510 give 513.
    return R"({"nodes":[{"id":"a","p":)" + std::string(levels, '[') + std::string(levels, ']') + "}]}";
}
}  // namespace

TEST(GraphCount, Shapes) {
    using macros::repository::count_graph_nodes;
    struct Case {
        std::optional<std::string> text;
        std::int64_t count;
    };
    // The count is the number of nodes whose id is not exactly `start`; `Start` is an ordinary id.
    // A single node without a text id makes the whole count 0, not one less. A graph may also be
    // an array holding just its nodes, and a node an array holding just its id, so
    // `[[["a"],["start"],["b"]]]` gives 2, but a second element gives 0. A repeated `nodes` or
    // node `id` also gives 0, as does anything after the closing brace other than whitespace.
    const Case cases[] = {
        {std::nullopt, 0},
        {"", 0},
        {"null", 0},
        {"[]", 0},
        {R"([{"id":"a"}])", 0},
        {R"({"nodes":{}})", 0},
        {R"({"nodes":[{"id":1}]})", 0},
        {R"({"nodes":[{"id":"a"},{"type":"x"}]})", 0},
        {R"([[{"id":"a"}]])", 1},
        {R"([[["a"],["start"],["b"]]])", 2},
        {R"([[{"id":"a"}],[]])", 0},
        {R"({"edges":[],"nodes":[{"id":"a","type":"x"}]})", 1},
        {R"({"nodes":[{"id":"start"}]})", 0},
        {R"({"nodes":[{"id":"Start"}]})", 1},
        {R"({"nodes":[{"id":"start"},{"id":"a"},{"id":"b"}],"edges":[]})", 2},
        {" \t\n{\"nodes\":[{\"id\":\"a\"}]}\r\n", 1},
        {R"({"nodes":[{"id":"a"}]} x)", 0},
        {R"({"nodes":[{"id":"a"}],"nodes":[]})", 0},
        {R"({"nodes":[{"id":"a","id":"b"}]})", 0},
        // Repeats in members that play no part do not matter.
        {R"({"nodes":[{"id":"a","p":{"k":1,"k":2}}],"edges":[{"id":"e","id":"f"}]})", 1},
        // Within the depth limit of texts from outside, and past it.
        {graph_with_deep_node(509), 1},
        {graph_with_deep_node(510), 0},
        {graph_with_deep_node(100000), 0},
    };
    // The text is shortened because one case is 200000 brackets long.
    for (const auto& c : cases)
        EXPECT_EQ(count_graph_nodes(c.text), c.count) << (c.text ? c.text->substr(0, 80) : "<absent>");
}

TEST(RowTolerance, ExecutionCountText) {
    using macros::repository::rows::parse_count_text;
    // One sign and leading zeros are accepted, and both int64 bounds are within range.
    EXPECT_EQ(parse_count_text("42"), 42);
    EXPECT_EQ(parse_count_text("-7"), -7);
    EXPECT_EQ(parse_count_text("+5"), 5);
    EXPECT_EQ(parse_count_text("007"), 7);
    EXPECT_EQ(parse_count_text("-0"), 0);
    EXPECT_EQ(parse_count_text("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(parse_count_text("-9223372036854775808"), INT64_MIN);
    // Anything else gives 0, including spaces at either end and values one past a bound. There is
    // no clamping and no reading of a numeric prefix: `12abc` is 0, not 12. The caller cannot tell
    // these from a real 0.
    for (const char* zero : {"", "+", "-", " 42", "4 2", "42 ", "12abc", "99999999999999999999", "9223372036854775808",
                             "-9223372036854775809", "1.5", "--1"})
        EXPECT_EQ(parse_count_text(zero), 0) << '"' << zero << '"';
}

TEST(RowTolerance, LenientColumns) {
    using namespace macros::repository::rows;
    using storage::Value;
    // One value for each kind a column may hold. `null` is an empty `Value` passed by address, not
    // a null pointer.
    const Value null{}, one{std::int64_t{1}}, zero{std::int64_t{0}}, text{std::string("false")}, real{3.5},
        blob{storage::Blob{1, 2}};
    // Of these values only the integer 0 disables. The text `false` and a NULL both leave the
    // macro enabled.
    EXPECT_TRUE(tolerant_enabled(&one));
    EXPECT_FALSE(tolerant_enabled(&zero));
    EXPECT_TRUE(tolerant_enabled(&text));
    EXPECT_TRUE(tolerant_enabled(&real));
    EXPECT_TRUE(tolerant_enabled(&null));

    const Value count_text{std::string("42")};
    // Text goes through the same strict parsing as above, while a real is not truncated: 3.5 gives
    // 0, not 3.
    EXPECT_EQ(tolerant_execution_count(&count_text), 42);
    EXPECT_EQ(tolerant_execution_count(&real), 0);
    EXPECT_EQ(tolerant_execution_count(&blob), 0);

    const Value instant{std::string("instant")};
    EXPECT_EQ(tolerant_execution_mode(&instant), "instant");
    // A mode that is not text falls back to `debounce`, the mode an imported macro also gets.
    EXPECT_EQ(tolerant_execution_mode(&null), "debounce");
    EXPECT_EQ(tolerant_execution_mode(&one), "debounce");

    // The optional columns have no default to fall back on, so a value of the wrong kind reads as
    // absent.
    EXPECT_FALSE(tolerant_text(&blob));
    EXPECT_EQ(tolerant_real(&real), 3.5);
    EXPECT_FALSE(tolerant_real(&text));
}
