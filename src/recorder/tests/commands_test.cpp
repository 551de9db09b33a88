// The recorder's commands as the page reaches them, over the fake capture and a database of
// their own in a temporary folder.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <thread>

#include "command_context.hpp"
#include "dispatch/dispatcher.hpp"
#include "macros/repository.hpp"
#include "recorder/commands.hpp"
#include "temp_dir.hpp"

namespace velto::recorder {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using platform::CapturedInput;
using K = CapturedInput::Kind;

// The code is an X keycode and sym the keysym of its first level. Text left empty reaches the
// recorder as no text at all.
CapturedInput key(K kind, unsigned code, std::uint32_t sym, std::string text = {}) {
    CapturedInput c;
    c.kind = kind;
    c.code = code;
    c.base_keysym = sym;
    c.text = std::move(text);
    return c;
}
CapturedInput motion(double x, double y) {
    CapturedInput c;
    c.kind = K::Motion;
    c.x = x;
    c.y = y;
    return c;
}
// The button number travels in code, the field that holds the keycode for keys: 1 is left, 3 is
// right.
CapturedInput button(K kind, unsigned number) {
    CapturedInput c;
    c.kind = kind;
    c.code = number;
    return c;
}

class RecorderCommands : public ::testing::Test {
protected:
    RecorderCommands() { register_recorder_commands(commands); }

    // Runs a command's registered body directly on the fixture's context. An unknown name throws,
    // so a misspelled command cannot pass for a command that failed.
    dispatch::Reply call(std::string_view name, const json& args = json::object()) {
        const dispatch::Entry* e = commands.find(name);
        if (e == nullptr) throw std::runtime_error("no entry");
        return dispatch::Dispatcher::run_body(*e, args, fixture.context);
    }
    // Throws on failure instead of asserting, because gtest's ASSERT macros need a function
    // returning void and this one hands back the value for use inside larger expressions.
    ordered_json ok(std::string_view name, const json& args = json::object()) {
        auto r = call(name, args);
        if (!r) throw std::runtime_error(std::string(name) + ": " + r.error().dump());
        return *r;
    }
    // A command that unexpectedly succeeds yields the word "succeeded", so the comparison with the
    // expected message fails and shows why.
    std::string failure(std::string_view name, const json& args = json::object()) {
        auto r = call(name, args);
        if (r) return "succeeded";
        return r.error().at("message").get<std::string>();
    }

    platform::fake::FakeInputCapture& capture() { return fixture.platform.input_capture(); }

    // The stored actions other than the pauses between them: "key_category Delete:Delete",
    // "text_category hi", "left_click 300,200".
    std::vector<std::string> stored(const std::string& id) {
        auto macro = macros::repository::get_macro_with_actions(fixture.database, id);
        if (!macro) throw std::runtime_error(macro.error().message);
        std::vector<std::string> out;
        for (const auto& a : macro->actions) {
            const json p = json::parse(a.parameters);
            // Pauses are skipped, so the expected lists hold no lengths of time that could change
            // from run to run.
            if (a.action_type == "delay") continue;
            if (a.action_type == "key_category") out.push_back(a.action_type + " " + p.value("capturedKey", ""));
            else if (a.action_type == "text_category") out.push_back(a.action_type + " " + p["text"].get<std::string>());
            else out.push_back(a.action_type + " " + p["x"].dump() + "," + p["y"].dump());
        }
        return out;
    }

    // Each such event carries the running count, so the last one wins. The result is 0 while none
    // has been emitted.
    std::size_t captured_count() const {
        std::size_t n = 0;
        for (const auto& e : fixture.app.events())
            if (e.event == "recording-action-captured") n = e.payload.get<std::size_t>();
        return n;
    }
    // The processor applies input on its own thread.
    bool wait_for_count(std::size_t n) const {
        // Five seconds is only the limit for giving up; the loop looks every 5 ms and returns as
        // soon as the count is reached or passed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (captured_count() < n) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Types "hi", moves to (300, 200) and clicks there: two recorded actions.
    void type_and_click() {
        // Keycodes 43 and 31 are the places of h and i, but the keysym decides the key here.
        // Presses and releases alternate, so nothing falls under the 50 ms duplicate rule even
        // though all of it arrives at once.
        capture().deliver(key(K::KeyDown, 43, 'h', "h"));
        capture().deliver(key(K::KeyUp, 43, 'h', "h"));
        capture().deliver(key(K::KeyDown, 31, 'i', "i"));
        capture().deliver(key(K::KeyUp, 31, 'i', "i"));
        capture().deliver(motion(300, 200));
        capture().deliver(button(K::ButtonDown, 1));
        capture().deliver(button(K::ButtonUp, 1));
        // Waiting matters because a request to stop makes the processor drop what is still queued.
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(wait_for_count(2));
    }

    // Has to be declared before fixture, which is built from its path. Members are destroyed in
    // reverse order, so the folder object also outlives the database that lies in it.
    test::TempDir dir;
    test::TestContext fixture{dir.path() / "data"};
    dispatch::CommandSet commands;
};

// Follows the whole path once: start, input, request to stop, stop, save, and then the stored
// rows.
TEST_F(RecorderCommands, ARecordingIsStoppedPreviewedAndSavedAsAMacro) {
    ok("start_recording", {{"withMovements", false}});
    EXPECT_TRUE(capture().running());
    type_and_click();
    // F9 toggles recording and is never part of it.
    capture().deliver(key(K::KeyDown, 75, XK_F9));
    capture().deliver(key(K::KeyUp, 75, XK_F9));
    // Clears the recording flag only. The stop that follows still finds the start time and the
    // captured events, and so succeeds.
    ok("request_stop_recording");
    const ordered_json preview = ok("stop_recording");
    EXPECT_FALSE(capture().running());

    std::vector<std::string> keys;
    for (const auto& [k, v] : preview.items()) keys.push_back(k);
    // The order of the keys counts here as well as their names, which is why ok() returns an
    // ordered_json.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"suggested_name", "action_count", "duration_ms", "with_movements", "can_save"}));
    EXPECT_EQ(preview["with_movements"], false);
    EXPECT_EQ(preview["can_save"], true);
    // stop() sleeps for 100 ms before it reads the elapsed time, so even the shortest recording
    // lasts that long.
    EXPECT_GE(preview["duration_ms"].get<std::uint64_t>(), 100u);
    EXPECT_EQ(preview["suggested_name"].get<std::string>().size(), 16u);  // 2026-03-01 14:05

    const std::string id = ok("save_pending_recording", {{"name", "  Morning report  "}}).get<std::string>();
    auto macro = macros::repository::get_macro_with_actions(fixture.database, id);
    ASSERT_TRUE(macro) << macro.error().message;
    EXPECT_EQ(macro->macro_info.name, "Morning report");
    EXPECT_EQ(macro->macro_info.icon_color, "#3b82f6");
    EXPECT_EQ(macro->macro_info.icon_name, "script.svg");
    EXPECT_EQ(macro->macro_info.execution_mode, "instant");
    EXPECT_EQ(macro->macro_info.created_at, macro->macro_info.updated_at);
    // The preview's count includes the pauses that stored() leaves out, so it is compared with the
    // full list of rows.
    EXPECT_EQ(macro->actions.size(), preview["action_count"].get<std::size_t>());
    for (std::size_t i = 0; i < macro->actions.size(); ++i) {
        EXPECT_EQ(macro->actions[i].position, static_cast<std::int64_t>(i));
        EXPECT_EQ(macro->actions[i].macro_id, id);
    }
    EXPECT_EQ(stored(id), (std::vector<std::string>{"text_category hi", "left_click 300,200"}));
    // Saved: nothing is pending any more.
    EXPECT_EQ(failure("save_pending_recording", {{"name", "again"}}), "No recording in progress");
}

// The refused start asks for the opposite movement setting, so the preview's with_movements shows
// whether it touched the running state.
TEST_F(RecorderCommands, StartingTwiceLeavesTheRunningRecordingAlone) {
    ok("start_recording", {{"withMovements", true}});
    capture().deliver(key(K::KeyDown, 119, XK_Delete));
    ASSERT_TRUE(wait_for_count(1));
    EXPECT_EQ(failure("start_recording", {{"withMovements", false}}), "Recording already in progress");
    EXPECT_TRUE(capture().running());
    // Still one session: the refusal comes before the old threads are stopped and before the
    // capture is started again.
    EXPECT_EQ(capture().sessions_started(), 1);
    // Recorded by the same session after the refusal, which shows that the channel and the
    // processor survived it. Neither key is released, so a press alone is enough for an action.
    capture().deliver(key(K::KeyDown, 22, XK_BackSpace));
    ASSERT_TRUE(wait_for_count(2));
    EXPECT_EQ(ok("stop_recording")["with_movements"], true);
    EXPECT_EQ(stored(ok("save_pending_recording", {{"name", "both"}}).get<std::string>()),
              (std::vector<std::string>{"key_category Delete:Delete", "key_category Backspace:Backspace"}));
}

// Covers a stop before any recording and a stop after a finished one. Both return before pending_
// is written, so the second leaves the finished recording in place to be saved.
TEST_F(RecorderCommands, StoppingWithNothingRecordingKeepsThePendingRecording) {
    EXPECT_EQ(failure("stop_recording"), "No recording in progress");
    ok("start_recording", {{"withMovements", false}});
    type_and_click();
    ok("stop_recording");
    EXPECT_EQ(failure("stop_recording"), "No recording in progress");
    ASSERT_TRUE(fixture.platform.input_capture().sessions_started() == 1);
    EXPECT_TRUE(ok("save_pending_recording", {{"name", "kept"}}).is_string());
}

TEST_F(RecorderCommands, ABlankNameIsRefusedAndThePendingRecordingKept) {
    ok("start_recording", {{"withMovements", false}});
    type_and_click();
    ok("stop_recording");
    // The blanks include tab and newline, as trimming covers more than spaces. The same recording
    // is tried three times and has to survive each refusal.
    for (const char* name : {"", "   ", "\t\n"})
        EXPECT_EQ(failure("save_pending_recording", {{"name", name}}), "Échec de la sauvegarde de la macro: empty name");
    EXPECT_TRUE(ok("save_pending_recording", {{"name", "named"}}).is_string());
}

// The two messages differ on purpose of the stored state: the first save finds an empty list and
// uses it up, the second finds nothing pending.
TEST_F(RecorderCommands, AnEmptyRecordingCannotBeSavedAndIsThenGone) {
    ok("start_recording", {{"withMovements", false}});
    const ordered_json preview = ok("stop_recording");
    EXPECT_EQ(preview["action_count"], 0);
    EXPECT_EQ(preview["can_save"], false);
    EXPECT_EQ(failure("save_pending_recording", {{"name", "x"}}), "Aucune action générée à partir des événements capturés.");
    EXPECT_EQ(failure("save_pending_recording", {{"name", "x"}}), "No recording in progress");
}

// Two ways to lose a pending recording. Discarding leaves nothing, so saving answers that no
// recording is in progress.
TEST_F(RecorderCommands, DiscardingAndStartingAgainDropThePendingRecording) {
    ok("start_recording", {{"withMovements", false}});
    type_and_click();
    ok("stop_recording");
    EXPECT_TRUE(ok("discard_pending_recording").is_null());
    EXPECT_EQ(failure("save_pending_recording", {{"name", "x"}}), "No recording in progress");

    ok("start_recording", {{"withMovements", false}});
    type_and_click();
    ok("stop_recording");
    ok("start_recording", {{"withMovements", false}});
    ok("stop_recording");
    // The message differs from the one after discarding because the second, empty recording is
    // itself pending. It also shows that the earlier actions are not carried over.
    EXPECT_EQ(failure("save_pending_recording", {{"name", "x"}}), "Aucune action générée à partir des événements capturés.");
}

TEST_F(RecorderCommands, InputAfterTheRequestToStopIsNotRecorded) {
    ok("start_recording", {{"withMovements", false}});
    capture().deliver(key(K::KeyDown, 119, XK_Delete));
    // The Delete key has to be applied before the request, or it would be dropped along with the
    // later input.
    ASSERT_TRUE(wait_for_count(1));
    ok("request_stop_recording");
    // The capture is still running and the channel still open at this point, so these inputs do
    // reach the processor. It discards them because the recording flag is cleared.
    capture().deliver(key(K::KeyDown, 22, XK_BackSpace));
    capture().deliver(button(K::ButtonDown, 3));
    ok("stop_recording");
    EXPECT_EQ(stored(ok("save_pending_recording", {{"name", "one"}}).get<std::string>()),
              (std::vector<std::string>{"key_category Delete:Delete"}));
}

// The display going away ends the capture, not the recording: what came before it is kept
// and the recording still ends cleanly.
TEST_F(RecorderCommands, ADisplayThatGoesAwayLeavesARecordingThatStillStops) {
    ok("start_recording", {{"withMovements", false}});
    type_and_click();
    // Ends the session from the platform's side. The recorder only logs the reason, so the
    // recording stays on with its events until the stop below.
    capture().end("the X display \":99\" went away");
    EXPECT_FALSE(capture().running());
    ok("stop_recording");
    EXPECT_EQ(failure("stop_recording"), "No recording in progress");
    EXPECT_EQ(stored(ok("save_pending_recording", {{"name", "kept"}}).get<std::string>()),
              (std::vector<std::string>{"text_category hi", "left_click 300,200"}));
    // A new recording starts a new capture.
    ok("start_recording", {{"withMovements", false}});
    EXPECT_TRUE(capture().running());
    ok("stop_recording");
}

// ok() would throw if the start reported the failed capture as an error. The recording runs with
// its threads but no input, and stopping it gives zero actions.
TEST_F(RecorderCommands, ACaptureThatCannotBeginStillGivesARecordingToStop) {
    capture().fail_next_start("cannot open the X display");
    ok("start_recording", {{"withMovements", false}});
    EXPECT_FALSE(capture().running());
    EXPECT_EQ(ok("stop_recording")["action_count"], 0);
}

TEST_F(RecorderCommands, AStorageFailureKeepsTheRecordingForTheNextSave) {
    ok("start_recording", {{"withMovements", false}});
    type_and_click();
    ok("stop_recording");
    auto pool = fixture.database.get_db_pool();
    ASSERT_TRUE(pool) << pool.error();
    // The trigger makes the insert of the macro row fail with a text of its own, which has to come
    // back as the detail of the save error. Dropping it later lets the same database accept the
    // second try.
    ASSERT_TRUE((*pool)->execute(
        "CREATE TRIGGER refuse_macros BEFORE INSERT ON macros BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    EXPECT_EQ(failure("save_pending_recording", {{"name", "first try"}}),
              "Échec de la sauvegarde de la macro: disk is full");
    ASSERT_TRUE((*pool)->execute("DROP TRIGGER refuse_macros"));
    const std::string id = ok("save_pending_recording", {{"name", "second try"}}).get<std::string>();
    // The list matches a recording saved at the first attempt, so the failed save put all the
    // actions back in order.
    EXPECT_EQ(stored(id), (std::vector<std::string>{"text_category hi", "left_click 300,200"}));
}

// The arguments use camel case and the emitted payloads snake case, so the dumps check the
// renaming too.
TEST_F(RecorderCommands, TheBannerNoticesGoToEveryWindow) {
    ok("show_recording_overlay", {{"duration", 1500}, {"actionCount", 3}});
    ok("update_recording_overlay", {{"duration", 2500}, {"actionCount", 4}});
    EXPECT_TRUE(ok("hide_recording_overlay").is_null());
    const auto events = fixture.app.events();
    // Three commands ran but only two events exist: hiding the banner emits none.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "recording-overlay-shown");
    EXPECT_EQ(events[0].payload.dump(), R"({"action_count":3,"duration":1500})");
    EXPECT_EQ(events[1].event, "recording-overlay-updated");
    EXPECT_EQ(events[1].payload.dump(), R"({"action_count":4,"duration":2500})");

    fixture.app.set_fail_emit(true);
    EXPECT_EQ(failure("show_recording_overlay", {{"duration", 1}, {"actionCount", 1}}),
              "Failed to emit overlay shown event: emit failed");
    EXPECT_EQ(failure("update_recording_overlay", {{"duration", 1}, {"actionCount", 1}}),
              "Failed to emit overlay update event: emit failed");
    // Succeeds although emitting is set to fail, since this command has nothing to emit.
    EXPECT_TRUE(ok("hide_recording_overlay").is_null());
}

// One case each of a wrong type, a missing argument and a negative number where a count is
// expected. The capture not running shows that the refused start had no effect.
TEST_F(RecorderCommands, MistypedArgumentsAreRefusedBeforeTheBodyRuns) {
    EXPECT_FALSE(call("start_recording", {{"withMovements", "yes"}}));
    EXPECT_FALSE(call("save_pending_recording", json::object()));
    EXPECT_FALSE(call("show_recording_overlay", {{"duration", -1}, {"actionCount", 1}}));
    EXPECT_FALSE(capture().running());
}

}  // namespace
}  // namespace velto::recorder
