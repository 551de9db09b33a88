/*
 * Pins down how actions enter the engine by two routes: read_action and read_actions for JSON that
 * is sent in, and actions_from_rows for stored rows. The first route is strict and its exact error
 * texts are part of what is tested. The second is lenient about parameters, drops disabled rows,
 * and keeps a row with an impossible repeat count so that the failure shows up in the run.
 */
#include <gtest/gtest.h>

#include "engine/action.hpp"
#include "macros/models.hpp"

namespace velto::engine {
namespace {

using nlohmann::json;

TEST(ActionReader, ReadsBothFormsWithTheirDefaults) {
    // The keys mix two styles, repeat_count beside isEnabled, and the unknown key "note" must be
    // ignored and not refused.
    auto a = read_action(json::parse(R"({"id": "a1", "action_type": "left_click", "parameters": {"x": 5},
                                         "repeat_count": 3, "isEnabled": false, "note": [1]})"));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->id, "a1");
    EXPECT_EQ(a->action_type, "left_click");
    EXPECT_EQ(a->parameters, json({{"x", 5}}));
    EXPECT_EQ(a->repeat_count, 3u);
    EXPECT_FALSE(a->is_enabled);

    auto plain = read_action(json::parse(R"({"id": "a", "action_type": "wait", "parameters": {}, "repeatCount": 5})"));
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_TRUE(plain->is_enabled);
    EXPECT_EQ(plain->repeat_count, std::nullopt) << "repeatCount is not one of the record's keys";

    // The array form goes by position: id, type, parameters, repeat count, enabled. The fifth may
    // be left out and then defaults to true, while a null count means none was set.
    auto positional = read_action(json::parse(R"(["p", "wait", {"duration": 1}, null])"));
    ASSERT_TRUE(positional) << positional.error();
    EXPECT_EQ(positional->repeat_count, std::nullopt);
    EXPECT_TRUE(positional->is_enabled);

    // Zero and 4294967295 are the two ends of the accepted range. Zero must stay distinct from an
    // absent count, since the run loop executes the first no times and the second once.
    auto zero = read_action(json::parse(R"({"id": "z", "action_type": "t", "parameters": {}, "repeat_count": 0})"));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->repeat_count, 0u);
    auto top = read_action(json::parse(R"({"id": "z", "action_type": "t", "parameters": {}, "repeat_count": 4294967295})"));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->repeat_count, 4294967295u);
}

TEST(ActionReader, RefusesEveryWrongKindWithTheReadersMessage) {
    // Each pair is a JSON text and the complete message expected for it. The texts are compared
    // whole, so a change of wording or quoting in the reader fails here. Counts are tried just
    // outside the range on both sides, and 1.0 shows that a whole-valued floating-point number is
    // still refused. The array of three elements shows that the repeat count needs its place in
    // the positional form, even if only as null.
    const std::pair<const char*, const char*> cases[] = {
        {R"("x")", "invalid type: string \"x\", expected struct MacroAction"},
        {R"(5)", "invalid type: integer `5`, expected struct MacroAction"},
        {R"({"action_type": "t", "parameters": {}})", "missing field `id`"},
        {R"({"id": "a", "parameters": {}})", "missing field `action_type`"},
        {R"({"id": "a", "action_type": "t"})", "missing field `parameters`"},
        {R"({"id": 5, "action_type": "t", "parameters": {}})", "invalid type: integer `5`, expected a string"},
        {R"({"id": null, "action_type": "t", "parameters": {}})", "invalid type: null, expected a string"},
        {R"({"id": "a", "action_type": "t", "parameters": null})", "invalid type: null, expected a map"},
        {R"({"id": "a", "action_type": "t", "parameters": []})", "invalid type: sequence, expected a map"},
        {R"({"id": "a", "action_type": "t", "parameters": {}, "repeat_count": -1})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"id": "a", "action_type": "t", "parameters": {}, "repeat_count": 4294967296})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"id": "a", "action_type": "t", "parameters": {}, "repeat_count": 2.5})",
         "invalid type: floating point `2.5`, expected u32"},
        {R"({"id": "a", "action_type": "t", "parameters": {}, "repeat_count": 1.0})",
         "invalid type: floating point `1.0`, expected u32"},
        {R"({"id": "a", "action_type": "t", "parameters": {}, "repeat_count": "2"})",
         "invalid type: string \"2\", expected u32"},
        {R"({"id": "a", "action_type": "t", "parameters": {}, "isEnabled": null})",
         "invalid type: null, expected a boolean"},
        {R"({"id": "a", "action_type": "t", "parameters": {}, "isEnabled": {}})", "invalid type: map, expected a boolean"},
        // A present field of the wrong kind is found before a missing one.
        {R"({"action_type": 1, "parameters": {}})", "invalid type: integer `1`, expected a string"},
        {R"(["a", "t", {}])", "invalid length 3, expected struct MacroAction with 5 elements"},
        {R"(["a", "t", {}, null, true, 1])", "invalid length 6, expected fewer elements in array"},
        {R"(["a", "t", [], null])", "invalid type: sequence, expected a map"},
    };
    for (const auto& [text, message] : cases) {
        auto a = read_action(json::parse(text));
        // The text is printed on a failure because the loop would otherwise not show which case
        // went wrong.
        ASSERT_FALSE(a) << text;
        EXPECT_EQ(a.error(), message) << text;
    }
}

TEST(ActionReader, AListFailsWholeAtItsFirstBadElement) {
    // The first element is valid and the second lacks its type and parameters. The answer is the
    // error alone, without the good element, and it names the first missing field.
    auto list = read_actions(json::parse(R"([{"id": "a", "action_type": "t", "parameters": {}}, {"id": "b"}])"));
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error(), "missing field `action_type`");

    auto not_list = read_actions(json::parse(R"({"id": "a"})"));
    ASSERT_FALSE(not_list);
    EXPECT_EQ(not_list.error(), "invalid type: map, expected a sequence");

    // One list may mix the positional and the keyed form, and the order is kept.
    auto good = read_actions(json::parse(R"([["b", "t", {}, 2], {"id": "a", "action_type": "t", "parameters": {}}])"));
    ASSERT_TRUE(good) << good.error();
    ASSERT_EQ(good->size(), 2u);
    EXPECT_EQ((*good)[0].id, "b");
    EXPECT_EQ((*good)[1].id, "a");
}

// Builds a stored row with just the fields the conversion reads. Parameters are passed as text, as
// a row holds them, so that unparsable ones can be tried too.
macros::models::MacroAction row(std::string id, std::string type, std::string params,
                                std::optional<std::int64_t> repeat = std::nullopt, bool enabled = true) {
    macros::models::MacroAction r;
    r.id = std::move(id);
    r.action_type = std::move(type);
    r.parameters = std::move(params);
    r.repeat_count = repeat;
    r.is_enabled = enabled;
    return r;
}

TEST(StoredRows, MapToActionsTheRunsCanExecute) {
    // Covers a plain row, a disabled one, and parameters that are an array, no JSON at all, and
    // null.
    const std::vector<macros::models::MacroAction> rows = {
        row("1", "show-message", R"({"title": "hi"})", 2),
        row("2", "left_click", "{}", std::nullopt, false),
        row("3", "launch-app", "[]"),
        row("4", "Key-Category", "not json"),
        row("5", "wait", "null", 0),
    };
    const auto actions = actions_from_rows(rows);
    // Row 2 is disabled and leaves no gap, so from here on the index and the row's id drift apart:
    // actions[1] is row 3 and actions[3] is row 5.
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].action_type, "show_message");
    EXPECT_EQ(actions[0].parameters, json({{"title", "hi"}}));
    EXPECT_EQ(actions[0].repeat_count, 2u);
    EXPECT_EQ(actions[1].id, "3");
    EXPECT_EQ(actions[1].action_type, "launch_app");
    // Valid JSON of the wrong kind ends the same way as the unparsable text of row 4: an empty
    // object and no refusal.
    EXPECT_EQ(actions[1].parameters, json::object());
    EXPECT_EQ(actions[2].action_type, "Key_Category") << "letter case is kept";
    EXPECT_EQ(actions[2].parameters, json::object());
    EXPECT_EQ(actions[3].repeat_count, 0u);
    for (const auto& a : actions) {
        EXPECT_TRUE(a.is_enabled);
        EXPECT_FALSE(a.refusal);
    }
    EXPECT_TRUE(actions_from_rows({row("x", "t", "{}", std::nullopt, false)}).empty());
}

TEST(StoredRows, ACountOutsideTheRangeIsRefusedNotWrappedAround) {
    // The nearest values outside the range on either side, and the lowest 64-bit number. Narrowed
    // without a check, the last two would both become 0 and the action would silently do nothing.
    for (std::int64_t count : {std::int64_t{-1}, std::int64_t{4294967296}, INT64_MIN}) {
        const auto actions = actions_from_rows({row("r", "left_click", "{}", count)});
        ASSERT_EQ(actions.size(), 1u) << "the row is kept, so the run can name it";
        // The count stays unset beside the refusal, so by itself it would read as one execution;
        // the run has to look at the refusal first, as execute_once does.
        EXPECT_EQ(actions[0].repeat_count, std::nullopt);
        ASSERT_TRUE(actions[0].refusal);
        EXPECT_EQ(actions[0].refusal->to_string(), "Input Error: Invalid parameter 'repeat_count' with value '" +
                                                       std::to_string(count) +
                                                       "': Repeat count must be between 0 and 4294967295");
        EXPECT_EQ(actions[0].refusal->category(), core::ErrorCategory::InvalidParameters);
    }
    // The upper end itself is accepted, which shows that the bound is inclusive.
    EXPECT_EQ(actions_from_rows({row("r", "t", "{}", 4294967295)})[0].repeat_count, 4294967295u);
}

}  // namespace
}  // namespace velto::engine
