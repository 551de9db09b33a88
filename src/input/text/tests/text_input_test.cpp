/*
 * Drives text typing with fake devices and compares the exact order of clipboard writes, pauses
 * and key events with an expected list. Thin wrappers around the fake keyboard and clipboard
 * append a line to one shared Timeline before they forward the call, and the fixture's sleep hook
 * appends to the same list, so the order across devices becomes a plain comparison of string
 * vectors. Failures are scripted on the fakes, and the journal then shows whether a key was left
 * down. The tests at the end call the preview, character and clipboard helpers directly, without
 * the fixture.
 */
#include "input/text/text_input.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_input.hpp"

namespace velto::input::text {
namespace {

using platform::fake::FakeClipboard;
using platform::fake::FakeKeyboard;
using platform::fake::InputJournal;

// One timeline of what typing did: clipboard sets, pauses and key events, in order.
struct Timeline {
    std::vector<std::string> events;
};

// An event is noted before the call is forwarded, so an attempt that the fake then fails still
// shows in the timeline. release_held is forwarded without an event.
class TimelineKeyboard : public platform::Keyboard {
public:
    TimelineKeyboard(FakeKeyboard& inner, Timeline& timeline) : inner_(inner), timeline_(timeline) {}
    platform::InputResult press(platform::KeySym key) override {
        // Hex without a prefix: key 0xffe3 becomes "down ffe3", the form the expected lists below
        // use.
        timeline_.events.push_back(fmt::format("down {:x}", key));
        return inner_.press(key);
    }
    platform::InputResult release(platform::KeySym key) override {
        timeline_.events.push_back(fmt::format("up {:x}", key));
        return inner_.release(key);
    }
    void release_held() override { inner_.release_held(); }

private:
    FakeKeyboard& inner_;
    Timeline& timeline_;
};

class TimelineClipboard : public platform::Clipboard {
public:
    TimelineClipboard(FakeClipboard& inner, Timeline& timeline) : inner_(inner), timeline_(timeline) {}
    platform::InputResult set_text(const std::string& utf8) override {
        timeline_.events.push_back("set " + utf8);
        return inner_.set_text(utf8);
    }
    // Reads leave no event, so a test can look at the clipboard without disturbing the timeline it
    // compares.
    std::expected<std::string, std::string> text() override { return inner_.text(); }

private:
    FakeClipboard& inner_;
    Timeline& timeline_;
};

// Control (ffe3) goes down first and up last, so v (76) is pressed and released while Control is
// held.
const std::vector<std::string> kPaste = {"down ffe3", "down 76", "up 76", "up ffe3"};
const std::vector<std::string> kSelectAll = {"down ffe3", "down 61", "up 61", "up ffe3"};
const std::vector<std::string> kDelete = {"down ffff", "up ffff"};
const std::vector<std::string> kEnter = {"down ff0d", "up ff0d"};

// The six events of one paste: paste_of("a") is "set a", "sleep 5" and the four key events of
// kPaste. The pause sits between the clipboard write and Control+V.
std::vector<std::string> paste_of(const std::string& piece) {
    std::vector<std::string> out{"set " + piece, "sleep 5"};
    out.insert(out.end(), kPaste.begin(), kPaste.end());
    return out;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Members are initialised in declaration order: journal has to come before fake_keyboard, which is
// built from it, and the two wrappers refer to the fakes and the timeline above them.
class TextInputTest : public ::testing::Test {
protected:
    TextDevices devices() {
        TextDevices d;
        d.keyboard = &keyboard;
        d.clipboard = &clipboard;
        // The hook captures the fixture, so the returned devices must not outlive it. No real time
        // passes. random stays empty, so a "human" test that doesn't set it draws from the real
        // generator.
        d.sleep = [this](std::uint32_t ms) { timeline.events.push_back(fmt::format("sleep {}", ms)); };
        return d;
    }

    std::shared_ptr<InputJournal> journal = std::make_shared<InputJournal>();
    FakeKeyboard fake_keyboard{journal};
    FakeClipboard fake_clipboard;
    Timeline timeline;
    TimelineKeyboard keyboard{fake_keyboard, timeline};
    TimelineClipboard clipboard{fake_clipboard, timeline};
};

TEST_F(TextInputTest, InstantTextIsPastedWholeAndAnswersWithTheText) {
    KeyboardTextParameters p;
    p.text = "héllo wörld";
    auto response = execute_text_input(p, devices());
    ASSERT_TRUE(response.has_value()) << response.error().to_string();
    EXPECT_EQ(timeline.events, paste_of("héllo wörld"));
    EXPECT_TRUE(response->success);
    EXPECT_EQ(response->message, "Text input executed successfully on Linux");
    EXPECT_EQ(response->action, core::ActionType::KeyboardText);
    EXPECT_EQ(response->metadata, core::ActionMetadata(core::action_metadata::Keyboard{{"héllo wörld"}, "text"}));
    // The clipboard still holds the pasted text after the call, as nothing puts an earlier content
    // back.
    EXPECT_EQ(fake_clipboard.text(), "héllo wörld");
    EXPECT_TRUE(journal->keys_down().empty());
}

// Default parameters have empty text and speed "instant". That path pastes once without looking at
// the length, so the first event is "set " with nothing after it.
TEST_F(TextInputTest, EmptyTextSetsAnEmptyClipboardAndStillPastes) {
    KeyboardTextParameters p;
    auto response = execute_text_input(p, devices());
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(timeline.events, paste_of(""));
}

// pause is read only when per_character is true; the 0 in the other rows is filler.
struct SpeedCase {
    const char* name;
    std::string speed_type;
    std::optional<std::uint32_t> custom_delay, min_delay, max_delay;
    bool per_character;
    std::uint32_t pause;  // per character
};

// Cutting into characters takes both an exact speed name and a non-zero delay of its own kind:
// max_delay for "human", custom_delay for "linear". The other rows fall back to one paste, even
// when they carry delays for the other speed.
TEST_F(TextInputTest, SpeedDecidesBetweenOnePasteAndOnePastePerCharacter) {
    // Every character class UTF-8 has: one, two, three and four bytes.
    const std::string text = "aé€😀";
    const std::vector<std::string> characters = {"a", "é", "€", "😀"};
    const std::vector<SpeedCase> cases = {
        {"instant", "instant", 30, 10, 40, false, 0},
        {"unknown speed", "fast", 30, 10, 40, false, 0},
        {"human without max", "human", 30, 10, std::nullopt, false, 0},
        {"human with max 0", "human", 30, 10, 0, false, 0},
        {"linear without delay", "linear", std::nullopt, 10, 40, false, 0},
        {"linear with delay 0", "linear", 0, 10, 40, false, 0},
        {"speed is case-sensitive", "Linear", 30, 10, 40, false, 0},
        {"linear", "linear", 30, std::nullopt, std::nullopt, true, 30},
        {"human", "human", std::nullopt, 10, 40, true, 10},  // the stub draws the low bound
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so events of the previous case would otherwise count
        // against this one.
        timeline.events.clear();
        KeyboardTextParameters p;
        p.text = text;
        p.speed_type = c.speed_type;
        p.custom_delay = c.custom_delay;
        p.min_delay = c.min_delay;
        p.max_delay = c.max_delay;
        TextDevices d = devices();
        d.random = [](std::uint32_t low, std::uint32_t) { return low; };
        ASSERT_TRUE(execute_text_input(p, d).has_value());
        std::vector<std::string> expected;
        if (c.per_character) {
            for (const auto& character : characters) {
                // The pause follows each character, the last one included: the "linear" row
                // expects four times six paste events plus "sleep 30", 28 events in all.
                append(expected, paste_of(character));
                expected.push_back(fmt::format("sleep {}", c.pause));
            }
        } else {
            expected = paste_of(text);
        }
        EXPECT_EQ(timeline.events, expected);
    }
}

// min_delay is above max_delay on purpose: random_between sorts the two, so 200 and 50 mean 50 to
// 200.
TEST_F(TextInputTest, HumanPausesLieBetweenTheBoundsInEitherOrder) {
    KeyboardTextParameters p;
    p.text = std::string(200, 'x');
    p.speed_type = "human";
    p.min_delay = 200;
    p.max_delay = 50;
    std::vector<std::uint32_t> pauses;
    TextDevices d = devices();
    d.sleep = [&](std::uint32_t ms) {
        // 5 ms is the fixed wait before a paste. The drawn pauses start at 50, so this filter
        // can't drop one of them.
        if (ms != 5) pauses.push_back(ms);
    };
    ASSERT_TRUE(execute_text_input(p, d).has_value());
    ASSERT_EQ(pauses.size(), 200u);
    bool low_seen = false, high_seen = false, other_seen = false;
    for (auto ms : pauses) {
        EXPECT_GE(ms, 50u);
        EXPECT_LE(ms, 200u);
        // 50 of the 151 values lie below 100 and 50 lie above 150. The chance that 200 uniform
        // draws miss one of these ranges is (101/151)^200, too small to make the test flaky.
        low_seen |= ms < 100;
        high_seen |= ms > 150;
        other_seen |= ms != pauses.front();
    }
    // Drawn, not fixed: 200 draws from 151 values reach both ends.
    EXPECT_TRUE(low_seen && high_seen && other_seen);
}

// Clearing and Enter belong to the repeated round, not to the call as a whole. The 50 ms pause
// stands between two rounds, so two rounds hold it once, with none before the first or after the
// last.
TEST_F(TextInputTest, ClearBeforeAndEnterFrameEveryRepetition) {
    KeyboardTextParameters p;
    p.text = "ab";
    p.speed_type = "linear";
    p.custom_delay = 7;
    p.clear_before = true;
    p.press_enter = true;
    p.repeat_count = 2;
    ASSERT_TRUE(execute_text_input(p, devices()).has_value());

    std::vector<std::string> round;
    append(round, kSelectAll);
    round.push_back("sleep 20");
    append(round, kDelete);
    round.push_back("sleep 20");
    append(round, paste_of("a"));
    round.push_back("sleep 7");
    append(round, paste_of("b"));
    round.push_back("sleep 7");
    append(round, kEnter);
    std::vector<std::string> expected = round;
    expected.push_back("sleep 50");
    append(expected, round);
    EXPECT_EQ(timeline.events, expected);
}

// Text "x" at the default speed needs one paste, so a round makes exactly twelve key calls: four
// to select, two to delete, four to paste, two for Enter. The loop fails them one after the other.
TEST_F(TextInputTest, AFailingKeyEventNamesItselfAndLeavesNoKeyDown) {
    // The key calls of one clear, paste and Enter, in order.
    const std::vector<std::string> failures = {
        "Failed to press Ctrl key",   "Failed to press A key",      "Failed to release A key",
        "Failed to release Ctrl key", "Failed to press Delete key", "Failed to release Delete key",
        "Failed to press Ctrl key",   "Failed to press V key",      "Failed to release V key",
        "Failed to release Ctrl key", "Failed to press Enter key",  "Failed to release Enter key",
    };
    for (std::size_t n = 0; n < failures.size(); ++n) {
        // Several messages occur twice in the list, such as "Failed to press Ctrl key", so the
        // trace gives the index to tell them apart.
        SCOPED_TRACE(fmt::format("call {}", n));
        journal->clear();
        // n counts key calls from the cleared journal: with n = 7 the press of V is expected to
        // fail, after six calls for clearing and the press of Control.
        journal->fail_call(n, "the display went away");
        KeyboardTextParameters p;
        p.text = "x";
        p.clear_before = true;
        p.press_enter = true;
        auto response = execute_text_input(p, devices());
        ASSERT_FALSE(response.has_value());
        EXPECT_EQ(response.error().to_json(), core::AppError::input_init(failures[n]).to_json());
        // When the release of V fails (n = 8), V and Control are both still held; send_keys then
        // lets go of V, then Control.
        EXPECT_TRUE(journal->keys_down().empty()) << fmt::format("{}", fmt::join(journal->entries(), ", "));
    }
}

// set_text comes before Control+V, so a refusal at the first character "a" ends the call with no
// key sent. clear_before has to stay off here, because its keys go out before the clipboard is
// used.
TEST_F(TextInputTest, AClipboardThatRefusesStopsBeforeAnyKey) {
    fake_clipboard.refuse("another program kept the clipboard");
    KeyboardTextParameters p;
    p.text = "abc";
    p.speed_type = "linear";
    p.custom_delay = 5;
    auto response = execute_text_input(p, devices());
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().to_json(), core::AppError::input_init("Failed to set clipboard data").to_json());
    EXPECT_TRUE(journal->entries().empty());
}

// The two checks sit in different places: execute_text_input looks for the keyboard at its start,
// while a missing clipboard is noticed by the first paste. With clear_before off, no key precedes
// that paste.
TEST_F(TextInputTest, MissingDevicesAreErrorsNotCrashes) {
    KeyboardTextParameters p;
    p.text = "abc";
    TextDevices no_keyboard = devices();
    no_keyboard.keyboard = nullptr;
    EXPECT_EQ(execute_text_input(p, no_keyboard).error().to_json(),
              core::AppError::input_init("No keyboard input on this desktop").to_json());
    TextDevices no_clipboard = devices();
    no_clipboard.clipboard = nullptr;
    EXPECT_EQ(execute_text_input(p, no_clipboard).error().to_json(),
              core::AppError::input_init("Failed to open clipboard").to_json());
    EXPECT_TRUE(journal->entries().empty());
}

// The limit counts bytes, and a character is kept or dropped whole. Eighteen a's, "é" and "€" make
// 23 bytes: "é" ends at byte 20 and stays, "€" would end at 23 and goes.
TEST(TextPreview, CutsAtTwentyBytesOnACharacterBoundary) {
    const std::string nineteen(19, 'a');
    const struct {
        std::string text;
        std::string preview;
    } cases[] = {
        {"", ""},
        {std::string(20, 'a'), std::string(20, 'a')},          // exactly 20 bytes: whole
        {std::string(21, 'a'), std::string(20, 'a') + "..."},  // the 20th byte ends a character
        {nineteen + "é" + "abcd", nineteen + "..."},           // bytes 20 and 21 are one character
        {std::string(18, 'a') + "é" + "€", std::string(18, 'a') + "é" + "..."},
        {std::string(17, 'a') + "😀" + "b", std::string(17, 'a') + "..."},  // 4 bytes over the edge
        {std::string(18, 'a') + "é", std::string(18, 'a') + "é"},          // 20 bytes ending in a character
        {nineteen + "é", nineteen + "..."},                                // 21 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(text_preview(c.text), c.preview) << c.text;
}

TEST(Utf8Characters, KeepsCharactersWholeAndStrayBytesAlone) {
    EXPECT_EQ(utf8_characters("aé€😀"), (std::vector<std::string_view>{"a", "é", "€", "😀"}));
    // A lone continuation byte and a cut-off lead byte each stand alone.
    EXPECT_EQ(utf8_characters("a\x80z\xE2\x82"), (std::vector<std::string_view>{"a", "\x80", "z", "\xE2", "\x82"}));
}

// An absent result and an empty string are different answers: a clipboard holding "" must give "",
// not nullopt.
TEST(GetClipboardText, AbsentWithoutClipboardOrTextEmptyTextKept) {
    EXPECT_EQ(get_clipboard_text(nullptr), std::nullopt);
    FakeClipboard clipboard;
    EXPECT_EQ(get_clipboard_text(&clipboard), std::nullopt);
    ASSERT_TRUE(clipboard.set_text(""));
    EXPECT_EQ(get_clipboard_text(&clipboard), std::string());
    clipboard.refuse("the clipboard's owner did not answer within 1 s");
    EXPECT_EQ(get_clipboard_text(&clipboard), std::nullopt);
}

}  // namespace
}  // namespace velto::input::text
