/*
 * Feeds hand-built sequences of captured events to convert_events_to_actions and checks the macro
 * actions that come out. Small builders make the events with explicit millisecond timestamps;
 * convert runs the conversion, and describe flattens each action into a short string, so a table
 * row can state a whole result as a list. The first test covers which actions appear, in what
 * order and with what delays and positions. The second checks the row fields and the complete
 * parameter JSON, which the short strings leave out.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "recorder/converter.hpp"

namespace velto::recorder {
namespace {

using nlohmann::json;

// The text decides the action here, not the key: F1 is just a carrier, and the table expects a
// press of F1 without text to yield nothing.
CapturedEvent text_run(std::uint64_t at, std::string text) {
    return {{}, std::move(text), InputAction::key_press(KeyCode::F1), at};
}
CapturedEvent key(std::uint64_t at, Key k, std::vector<Key> modifiers = {}) {
    return {std::move(modifiers), std::nullopt, InputAction::key_press(k), at};
}
CapturedEvent key_up(std::uint64_t at, Key k) { return {{}, std::nullopt, InputAction::key_release(k), at}; }
// Left is the default and unpress releases Left too; rows that depend on the button pass Right,
// Middle or Unknown.
CapturedEvent press(std::uint64_t at, Button::Kind b = Button::Kind::Left) {
    return {{}, std::nullopt, InputAction::button_press({b, 0}), at};
}
CapturedEvent unpress(std::uint64_t at) {
    return {{}, std::nullopt, InputAction::button_release({Button::Kind::Left, 0}), at};
}
CapturedEvent move(std::uint64_t at, double x, double y) { return {{}, std::nullopt, InputAction::move(x, y), at}; }
CapturedEvent wheel(std::uint64_t at) { return {{}, std::nullopt, InputAction::wheel(0, 1), at}; }

std::string describe(const macros::models::MacroAction& a) {
    // p is const, so operator[] cannot add a key and needs it to be present; each branch reads the
    // keys its action type must carry.
    const json p = json::parse(a.parameters);
    // dump() keeps the JSON number type visible: an integer prints as delay(2000), a
    // floating-point value would print as delay(2000.0) and not match.
    if (a.action_type == "delay") return "delay(" + p["duration"].dump() + ")";
    // get returns the bare text, where dump() would add quotes and escapes.
    if (a.action_type == "text_category") return "text(" + p["text"].get<std::string>() + ")";
    if (a.action_type == "key_category") {
        // inputType tells the two shapes apart: a single string in capturedKey, or an array in
        // capturedCombination. The array is joined in its stored order, so a row also checks the
        // order of modifiers.
        if (p["inputType"] == "key") return "key(" + p["capturedKey"].get<std::string>() + ")";
        std::string s = "combo(";
        for (std::size_t i = 0; i < p["capturedCombination"].size(); ++i)
            s += (i ? "," : "") + p["capturedCombination"][i].get<std::string>();
        return s + ")";
    }
    if (a.action_type == "move_mouse")
        return "move(" + p["x"].dump() + "," + p["y"].dump() + ",d=" + p["duration"].dump() + ")";
    // What remains is treated as a click. Action type and button are separate values and both are
    // printed, so an Unknown button has to give left_click together with left.
    return a.action_type + "(" + p["button"].get<std::string>() + " " + p["x"].dump() + "," + p["y"].dump() + ")";
}

// Takes the events by value so they can be moved into the converter while the const table rows
// stay intact.
std::vector<std::string> convert(std::vector<CapturedEvent> events, bool movements = false) {
    std::vector<std::string> out;
    for (const auto& a : convert_events_to_actions(std::move(events), movements)) out.push_back(describe(a));
    return out;
}

TEST(ConverterTest, CapturedEventsBecomeActions) {
    struct Case {
        const char* what;
        std::vector<CapturedEvent> events;
        // With movements on, a pointer move since the previous action becomes a move_mouse before
        // the click, and its duration takes up the gap: a key at 200 and a click at 700 give d=500
        // and no separate delay.
        bool movements;
        std::vector<std::string> expected;
    };
    // Delays run from one action to the next, and events that yield no action do not restart them:
    // Backspace at 700 and text at 900 give delay(200) despite the release at 750. A gap of 100 ms
    // adds no delay, one of 101 does. A click takes the last position before it, otherwise the
    // first one after it, otherwise 0,0.
    const Case cases[] = {
        {"a pause before the first action becomes a delay",
         {text_run(2000, "hello")},
         false,
         {"delay(2000)", "text(hello)"}},
        {"clicks 80 ms apart have no delay between them",
         {move(0, 10, 20), press(50), unpress(60), press(130), unpress(140)},
         false,
         {"left_click(left 10,20)", "left_click(left 10,20)"}},
        {"clicks 101 ms apart have one",
         {move(0, 10, 20), press(50), press(151)},
         false,
         {"left_click(left 10,20)", "delay(101)", "left_click(left 10,20)"}},
        {"typing helo, Backspace, lo",
         {text_run(0, "helo"), key(700, KeyCode::Backspace), key_up(750, KeyCode::Backspace), text_run(900, "lo")},
         false,
         {"text(helo)", "delay(700)", "key(Backspace:Backspace)", "delay(200)", "text(lo)"}},
        {"a key pressed with Control is a combination",
         {key(0, KeyCode::F5, {KeyCode::ControlLeft})},
         false,
         {"combo(Control,F5:F5)"}},
        {"modifiers come in the order pressed",
         {key(0, KeyCode::KeyS, {KeyCode::ShiftLeft, KeyCode::ControlLeft})},
         false,
         {"combo(Shift,Control,KeyS:s)"}},
        {"with movements, a click after the pointer moved is reached by a move",
         {move(0, 5, 5), key(200, KeyCode::Escape), move(300, 50, 60), press(700)},
         true,
         {"delay(200)", "key(Escape:Escape)", "move(50,60,d=500)", "left_click(left 50,60)"}},
        {"without movements the same click waits instead",
         {move(0, 5, 5), key(200, KeyCode::Escape), move(300, 50, 60), press(700)},
         false,
         {"delay(200)", "key(Escape:Escape)", "delay(500)", "left_click(left 50,60)"}},
        {"with movements but no move since the previous action: a delay",
         {move(0, 5, 5), key(200, KeyCode::Escape), press(700)},
         true,
         {"delay(200)", "key(Escape:Escape)", "delay(500)", "left_click(left 5,5)"}},
        {"a click before any move takes the first later position",
         {press(10), move(20, 7, 8)},
         false,
         {"left_click(left 7,8)"}},
        {"a click with no move at all is at 0,0", {press(10)}, false, {"left_click(left 0,0)"}},
        {"positions are truncated toward zero and bounded",
         {move(0, -3.9, 1e12), press(10)},
         false,
         {"left_click(left -3,2147483647)"}},
        {"the same text typed twice is two text actions",
         {text_run(0, "hello"), key(600, KeyCode::Return), text_run(1200, "hello")},
         false,
         {"text(hello)", "delay(600)", "key(Enter:Enter)", "delay(600)", "text(hello)"}},
        {"a text typed twice with a right click between keeps both",
         {move(0, 40, 50), text_run(100, "hello"), press(500, Button::Kind::Right), text_run(900, "hello")},
         false,
         {"text(hello)", "delay(400)", "right_click(right 40,50)", "delay(400)", "text(hello)"}},
        {"a text typed a third time after other texts is kept too",
         {text_run(0, "ab"), text_run(300, "cd"), text_run(600, "ab")},
         false,
         {"text(ab)", "delay(300)", "text(cd)", "delay(300)", "text(ab)"}},
        {"a press of F1 yields nothing", {key(10, KeyCode::F1)}, false, {}},
        {"releases and wheel turns yield nothing", {key_up(0, KeyCode::Delete), unpress(10), wheel(20)}, false, {}},
        {"a right click", {move(0, 1, 2), press(10, Button::Kind::Right)}, false, {"right_click(right 1,2)"}},
        {"a middle click", {move(0, 1, 2), press(10, Button::Kind::Middle)}, false, {"middle_click(middle 1,2)"}},
        {"another button clicks left", {move(0, 1, 2), press(10, Button::Kind::Unknown)}, false, {"left_click(left 1,2)"}},
        {"single letter keys far apart are keys",
         {key(0, KeyCode::KeyX), key(700, KeyCode::KeyY)},
         false,
         {"key(KeyX:x)", "delay(700)", "key(KeyY:y)"}},
        {"a single key just before a text run stays a key",
         {key(0, KeyCode::KeyX), text_run(100, "hello")},
         false,
         {"key(KeyX:x)", "text(hello)"}},
        {"a text run then a click records the text, then the click",
         {move(0, 300, 200), text_run(100, "hello"), press(900)},
         false,
         {"text(hello)", "delay(800)", "left_click(left 300,200)"}},
    };
    // A mismatch does not stop the loop, so one run reports every failing row by its description.
    for (const Case& c : cases) EXPECT_EQ(convert(c.events, c.movements), c.expected) << c.what;
}

TEST(ConverterTest, RowsCarryTheirOrderAndTheFixedParameters) {
    // Yields delay(300), text, delay(300), left_click. The move makes no row of its own because
    // movements is false, so index 3 below is the click.
    auto actions = convert_events_to_actions({move(0, 3, 4), text_run(300, "hi"), press(600)}, false);
    // Stops the test on a wrong count, since the fixed indexes below would otherwise read past the
    // end.
    ASSERT_EQ(actions.size(), 4u);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // Positions start at 0 and delays take up a position like any other action.
        EXPECT_EQ(actions[i].position, static_cast<std::int64_t>(i));
        EXPECT_EQ(actions[i].id.size(), 36u);
        EXPECT_EQ(actions[i].macro_id, "");
        EXPECT_EQ(actions[i].repeat_count, 1);
        EXPECT_TRUE(actions[i].is_enabled);
        EXPECT_EQ(actions[i].category, std::nullopt);
        EXPECT_GT(actions[i].created_at, 0);
    }
    EXPECT_NE(actions[0].id, actions[1].id);
    // The whole object is compared, so an extra or missing parameter fails too; the order of keys
    // does not matter.
    EXPECT_EQ(json::parse(actions[3].parameters), (json{{"button", "left"},
                                                        {"clickType", "simple"},
                                                        {"clickPhase", "complete"},
                                                        {"delayType", "fixed"},
                                                        {"fixedDelay", 100},
                                                        {"x", 3},
                                                        {"y", 4}}));
    // At time 0 there is no pause to record, so row 0 is the key itself and not a delay.
    auto key_row = convert_events_to_actions({key(0, KeyCode::Delete)}, false);
    EXPECT_EQ(json::parse(key_row[0].parameters), (json{{"pressType", "complete"},
                                                        {"delayType", "fixed"},
                                                        {"fixedDelay", 100},
                                                        {"inputType", "key"},
                                                        {"capturedKey", "Delete:Delete"}}));
}

}  // namespace
}  // namespace velto::recorder
