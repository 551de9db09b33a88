/*
 * Replays scripted keyboard, mouse and timer steps against a RecorderState and checks the captured
 * events, with time under the test's control. Script owns the clock, a fake app and the state;
 * play sets the clock, hands each step to the interpreter and then renders state.events as
 * strings. Typed characters gather in a text buffer and become one event when a pause, another
 * kind of input or the end closes the run, so the times and order of steps decide the result.
 * Later tests check what the app is told and the exact pause length.
 */
#include <gtest/gtest.h>

#include <variant>

#include "fake_app.hpp"
#include "recorder/interpreter.hpp"

namespace velto::recorder {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// "KeyPress(KeyX)@600", "Text(AB)@0", "ButtonPress(Left)[ShiftLeft]@100", "KeyRelease(Delete)@30".
std::string describe(const CapturedEvent& e) {
    std::string s;
    const InputAction& a = e.event;
    switch (a.kind) {
        // A press that carries text is shown by its text alone, which keeps a typed run distinct
        // from a plain key: a lone x must come out as KeyPress(KeyX), not Text(x).
        case InputKind::KeyPress: s = e.text ? "Text(" + *e.text + ")" : "KeyPress(" + key_name(a.key) + ")"; break;
        case InputKind::KeyRelease: s = "KeyRelease(" + key_name(a.key) + ")"; break;
        case InputKind::ButtonPress: s = "ButtonPress(" + button_name(a.button) + ")"; break;
        case InputKind::ButtonRelease: s = "ButtonRelease(" + button_name(a.button) + ")"; break;
        // The cast drops the fraction for display, so 300.7,200.2 reads Move(300,200).
        case InputKind::PointerMove: s = "Move(" + std::to_string(int(a.x)) + "," + std::to_string(int(a.y)) + ")"; break;
        case InputKind::Wheel: s = "Wheel"; break;
    }
    if (!e.modifiers.empty()) {
        s += "[";
        // Modifiers are printed in stored order, so a change of order would fail the comparison.
        for (std::size_t i = 0; i < e.modifiers.size(); ++i) s += (i ? "," : "") + key_name(e.modifiers[i]);
        s += "]";
    }
    return s + "@" + std::to_string(e.timestamp_ms);
}

// A step of a script: an input at a time, a tick of the flush timer, or the end.
struct In {
    // Milliseconds from the start of the recording, not from the previous step.
    int at;
    InputAction action;
    // What the layout typed for a press; null if it typed nothing, as for Delete or a dead key.
    std::optional<std::string> text = std::nullopt;
};
struct Tick {
    int at;
};
struct End {
    int at;
};
using Step = std::variant<In, Tick, End>;

In press(int at, KeyCode k, std::optional<std::string> text = std::nullopt) { return {at, InputAction::key_press(k), text}; }
In release(int at, KeyCode k) { return {at, InputAction::key_release(k)}; }
In click(int at) { return {at, InputAction::button_press({Button::Kind::Left, 0})}; }

// Must stay where it was built: the clock lambda holds this, so the state of a copy would go on
// reading the time of the first object.
struct Script {
    // Declared before now, which is initialised from it. It lies away from the clock's zero, so a
    // stamp such as @100 comes out only if times are measured from the start of the recording.
    std::chrono::steady_clock::time_point t0{std::chrono::seconds(1000)};
    std::chrono::steady_clock::time_point now = t0;
    test::FakeApp app;
    // Reads now afresh at each call, so assigning now is enough to move the state's time.
    RecorderState state{[this] { return now; }};

    // Starts while now still equals t0, which makes step time 0 the start of the recording.
    Script() { state.start(false); }

    // Can be called again on the same Script: buffer and events carry over, and the result lists
    // all events so far, not just those of this call.
    std::vector<std::string> play(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            std::visit(
                [&](const auto& s) {
                    // The clock has to move before the step is handled, because the state learns
                    // the time through it.
                    now = t0 + Ms(s.at);
                    using S = std::decay_t<decltype(s)>;
                    // The branches must be chosen at compile time, since Tick and End have no text
                    // or action member to name.
                    if constexpr (std::is_same_v<S, In>) process_event(state, {s.text, s.action}, &app);
                    else if constexpr (std::is_same_v<S, Tick>) {
                        // Flushes only if the pause is long enough, and passes on the time that
                        // came with that answer.
                        if (auto [flush, at] = should_flush_text_buffer(state); flush) flush_text_buffer(state, at, &app);
                    } else flush_remaining_text_buffer(state);
                },
                step);
        }
        std::vector<std::string> out;
        for (const CapturedEvent& e : state.events) out.push_back(describe(e));
        return out;
    }

    std::vector<std::string> debug_texts() const {
        std::vector<std::string> out;
        for (const auto& e : app.events())
            if (e.event == "recording-debug-event") out.push_back(e.payload.get<std::string>());
        return out;
    }
};

TEST(InterpreterTest, InputsBecomeCapturedEvents) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // An input that must leave no event is simply absent, such as a wheel turn, or F9 even
        // with text. Held modifiers appear only in brackets on a later key or button press.
        std::vector<std::string> expected;
    };
    // A run is stamped at its first character: A at 100 and B at 300 give Text(AB)@100. A run of
    // one lowercase letter turns into a key press, while A and é stay text. The pause also counts
    // without a Tick: b at 100 and c at 600 are 500 ms apart, so c opens a new run. Control turns
    // a letter into a combination and the letter's release is then kept; AltGr does not, so @
    // joins the run.
    const Case cases[] = {
        {"Shift with a and b, then a pause: one run in capitals, no record of Shift",
         {press(0, KeyCode::ShiftLeft), press(100, KeyCode::KeyA, "A"), press(300, KeyCode::KeyB, "B"),
          release(350, KeyCode::ShiftLeft), Tick{900}},
         {"Text(AB)@100"}},
        {"a lone x after a pause is a key press of x",
         {press(0, KeyCode::KeyX, "x"), release(50, KeyCode::KeyX), Tick{600}},
         {"KeyPress(KeyX)@0"}},
        {"a lone capital A is a run of one letter",
         {press(0, KeyCode::ShiftLeft), press(10, KeyCode::KeyA, "A"), Tick{600}},
         {"Text(A)@10"}},
        {"a lone non-ASCII character is a run", {press(5, KeyCode::Num2, "é"), Tick{700}}, {"Text(é)@5"}},
        {"a run closes before a key that types nothing",
         {press(0, KeyCode::KeyA, "a"), press(100, KeyCode::KeyB, "b"), press(200, KeyCode::Delete),
          release(250, KeyCode::Delete)},
         {"Text(ab)@0", "KeyPress(Delete)@200", "KeyRelease(Delete)@250"}},
        {"letter releases are never recorded",
         {press(0, KeyCode::KeyA, "a"), release(10, KeyCode::KeyA), End{20}},
         {"KeyPress(KeyA)@0"}},
        {"a second Shift press adds nothing and one release frees it",
         {press(0, KeyCode::ShiftLeft), press(10, KeyCode::ShiftLeft), release(20, KeyCode::ShiftLeft),
          press(30, KeyCode::Delete)},
         {"KeyPress(Delete)@30"}},
        {"a click while a run is open records the run first, stamped at its first character",
         {press(100, KeyCode::KeyH, "h"), press(200, KeyCode::KeyI, "i"), click(300)},
         {"Text(hi)@100", "ButtonPress(Left)@300"}},
        {"F9 is never recorded", {press(0, KeyCode::F9), release(10, KeyCode::F9), press(20, KeyCode::F9, "x")}, {}},
        {"Control with a letter is a combination, and its release is kept",
         {press(0, KeyCode::ControlLeft), press(50, KeyCode::KeyC, "\x03"), release(80, KeyCode::KeyC)},
         {"KeyPress(KeyC)[ControlLeft]@50", "KeyRelease(KeyC)@80"}},
        {"Shift with an arrow is a combination",
         {press(0, KeyCode::ShiftLeft), press(40, KeyCode::LeftArrow)},
         {"KeyPress(LeftArrow)[ShiftLeft]@40"}},
        {"a character after a pause of 500 ms starts a new run",
         {press(0, KeyCode::KeyA, "a"), press(100, KeyCode::KeyB, "b"), press(600, KeyCode::KeyC, "c"),
          press(700, KeyCode::KeyD, "d"), End{800}},
         {"Text(ab)@0", "Text(cd)@600"}},
        {"text still open at the end is recorded",
         {press(0, KeyCode::KeyH, "h"), press(50, KeyCode::KeyE, "e"), End{60}},
         {"Text(he)@0"}},
        {"a text key the layout types nothing for (a dead key) is dropped",
         {press(0, KeyCode::LeftBracket, std::nullopt), press(30, KeyCode::KeyE, "e"), Tick{600}},
         {"KeyPress(KeyE)@30"}},
        {"AltGr with a key that types a character feeds the run",
         {press(0, KeyCode::AltGr), press(10, KeyCode::Num0, "@"), press(20, KeyCode::KeyB, "b"), End{30}},
         {"Text(@b)@10"}},
        {"a button press carries the modifiers held; moves are kept",
         {press(0, KeyCode::ShiftLeft), In{5, InputAction::move(300.7, 200.2)}, click(10),
          In{20, InputAction::button_release({Button::Kind::Left, 0})}, In{30, InputAction::wheel(0, 1)}},
         {"Move(300,200)@5", "ButtonPress(Left)[ShiftLeft]@10", "ButtonRelease(Left)@20"}},
    };
    for (const Case& c : cases) {
        // Each row needs its own Script, because some rows end with Shift or Control still down
        // and that would carry into the next one.
        Script run;
        EXPECT_EQ(run.play(c.steps), c.expected) << c.what;
    }
}

TEST(InterpreterTest, ThePageHearsOfEveryRecordedAction) {
    Script run;
    // The ticks close the two runs: x at 600, and hi at 1300, which is 550 ms after i. Both are
    // thus reported before the click and F5, and End finds nothing open.
    run.play({press(0, KeyCode::KeyX, "x"), Tick{600}, press(700, KeyCode::KeyH, "h"), press(750, KeyCode::KeyI, "i"),
              Tick{1300}, click(1400), press(1500, KeyCode::F5), End{1600}});
    // The page gets the short text of a key, x rather than KeyX.
    EXPECT_EQ(run.debug_texts(), (std::vector<std::string>{"KeyPress: x", "Text: hi", "ButtonPress: Left", "KeyPress: F5"}));
    std::vector<std::uint64_t> counts;
    for (const auto& e : run.app.events())
        if (e.event == "recording-action-captured") counts.push_back(e.payload.get<std::uint64_t>());
    // The payload is a running total, so each recorded action is announced once and in order.
    EXPECT_EQ(counts, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(run.state.action_count, 4u);
}

TEST(InterpreterTest, TheEndRecordsTheOpenRunWithoutTellingThePage) {
    Script run;
    run.play({press(0, KeyCode::KeyO, "o"), press(10, KeyCode::KeyK, "k"), End{20}});
    // The count stays at 0 although the table above shows that End does add the event, so
    // action_count is not the size of state.events.
    EXPECT_EQ(run.state.action_count, 0u);
    EXPECT_TRUE(run.app.events().empty());
}

TEST(InterpreterTest, TheFlushTimerWaitsForAFullPause) {
    Script run;
    // The pause is measured from the last character: 509 is 499 ms after k at 10, so the run stays
    // open. Measured from o at 0 it would already have closed.
    run.play({press(0, KeyCode::KeyO, "o"), press(10, KeyCode::KeyK, "k"), Tick{509}});
    EXPECT_EQ(run.state.text_buffer, "ok");
    // Continues the same script 1 ms later; exactly 500 ms is enough to flush.
    run.play({Tick{510}});
    EXPECT_EQ(run.state.text_buffer, "");
    EXPECT_EQ(run.state.events.size(), 1u);
}

TEST(InterpreterTest, NothingIsRecordedOnceTheRecordingStopped) {
    Script run;
    // Cleared after the constructor has started the recording, so process_event itself has to turn
    // the inputs away.
    run.state.is_recording = false;
    EXPECT_EQ(run.play({press(0, KeyCode::Delete), click(10)}), std::vector<std::string>{});
}

TEST(InterpreterTest, OnlyPrintableCharactersCount) {
    EXPECT_EQ(typed_character(std::string("a")), "a");
    // Only the first character is taken, and as a whole UTF-8 sequence: é is two bytes long.
    EXPECT_EQ(typed_character(std::string("éx")), "é");
    // Return and Tab are control characters too, yet they pass, unlike the ones below.
    EXPECT_EQ(typed_character(std::string("\r")), "\r");
    EXPECT_EQ(typed_character(std::string("\t")), "\t");
    // This is the text that comes with Control and C in the table above; it must not count as
    // typed.
    EXPECT_EQ(typed_character(std::string("\x03")), std::nullopt);
    EXPECT_EQ(typed_character(std::string("\x1b")), std::nullopt);
    EXPECT_EQ(typed_character(std::string("\x7f")), std::nullopt);
    EXPECT_EQ(typed_character(std::string("\xc2\x85")), std::nullopt);  // U+0085
    EXPECT_EQ(typed_character(std::string("\xe2\x82")), std::nullopt);  // cut short
    EXPECT_EQ(typed_character(std::string("")), std::nullopt);
    EXPECT_EQ(typed_character(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace velto::recorder
