/*
 * Feeds hot-key presses and releases straight into the handler and watches the events, the runs
 * and the overlay that result. Targets are bound through the same commands the program uses, while
 * the fake hot-key service says which keys are physically down. Deferred targets and macro starts
 * happen in the background, so the tests wait for an expected event, and wait for the handler to
 * settle before they claim that nothing more will follow. The last test starts the listener itself
 * and checks its errors.
 */
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "platform/held_input.hpp"
#include "shortcut_fixture.hpp"

namespace velto::desktop::shortcuts::test {
namespace {

using platform::HotKey;
using platform::HotKeyState;

constexpr const char* kQuick = "0a0a0a0a-2222-3333-4444-555555555555";
constexpr const char* kLong = "0b0b0b0b-2222-3333-4444-555555555555";

class HotKeyHandlerTest : public ShortcutFixture {
protected:
    void SetUp() override {
        store_macro(kQuick, "Quick", 5);
        store_macro(kLong, "Long", 60000);
        make_handler();
    }
    platform::fake::FakeHotKeys& keys() { return ctx.platform.hotkeys(); }
    // A text that does not parse makes value() throw, so a typo in a test fails at once.
    static HotKey key(const char* text) { return platform::parse_hot_key(text).value(); }

    // The default mode is the deferred one; tests that want a run at the press pass "instant".
    void bind(const char* shortcut, const char* path, const char* mode = "debounce", const char* kind = "macro") {
        auto added = call("register_native_shortcut", {{"shortcut", shortcut},
                                                       {"filePath", path},
                                                       {"fileName", "Target"},
                                                       {"executionMode", mode},
                                                       {"targetKind", kind}});
        ASSERT_TRUE(added) << added.error();
    }
    // Calls the handler directly, so a press arrives even when the combination is not registered.
    // It does not mark any key as down; hold() does that separately.
    void press(const char* text) { handler->on_hot_key(key(text), HotKeyState::Pressed); }
    void release(const char* text) { handler->on_hot_key(key(text), HotKeyState::Released); }
    std::size_t started() const { return count("macro-execution-started"); }
    // Once this holds, no watch or start is pending, so a count of started runs can no longer grow
    // from earlier presses. The runs themselves may still be going.
    bool settled() {
        return eventually([&] { return !handler->busy(); });
    }
};

TEST_F(HotKeyHandlerTest, F9PressedOnlyTellsThePage) {
    // The instant macro is bound to F9 on purpose: the single start counted at the end belongs to
    // Ctrl+F9, so F9 alone never reached its target.
    bind("F9", kQuick, "instant");
    press("F9");
    EXPECT_EQ(events("f9-pressed"), std::vector<nlohmann::ordered_json>{nullptr});
    // Its release goes on like any other key's, and runs nothing.
    release("F9");
    EXPECT_EQ(count("f9-pressed"), 1u);
    // With a modifier it is an ordinary combination.
    bind("Ctrl+F9", kQuick, "instant");
    press("Ctrl+F9");
    ASSERT_TRUE(eventually([&] { return count("macro-execution-completed") == 1; }));
    EXPECT_EQ(count("f9-pressed"), 1u);
    EXPECT_EQ(started(), 1u);
}

TEST_F(HotKeyHandlerTest, ThePointerCaptureKeyIsReportedAndRunsNothing) {
    // F1 gets an ordinary instant macro first and the capture target second. Having the capture
    // target in the entry is enough to keep the macro from running.
    bind("F1", kQuick, "instant");
    ASSERT_TRUE(call("add_shortcut_target",
                     {{"shortcut", "F1"}, {"filePath", "mouse-position-capture"}, {"fileName", "Position Capture"}}));
    press("F1");
    release("F1");
    nlohmann::ordered_json payload;
    payload["shortcut"] = "F1";
    EXPECT_EQ(events("shortcut-pressed"), std::vector<nlohmann::ordered_json>{payload});
    EXPECT_EQ(events("shortcut-released"), std::vector<nlohmann::ordered_json>{payload});
    // Looked at right after the release: neither a watch nor a start was set going.
    EXPECT_FALSE(handler->busy());
    EXPECT_EQ(started(), 0u);
}

// The instant target runs at the press; the deferred one once the keys are let go, once.
TEST_F(HotKeyHandlerTest, InstantTargetsRunAtThePressAndDeferredOnesAfterTheRelease) {
    // The overlay and the macro share one combination, typed with the modifiers in different
    // orders. The overlay's target is instant and the macro's is deferred, so one press exercises
    // both paths.
    ASSERT_TRUE(call("configure_overlay_shortcut", {{"shortcut", "Ctrl+Shift+K"}}));
    bind("Shift+Ctrl+K", kQuick);
    keys().hold(XK_Control_L);
    keys().hold(XK_Shift_L);
    keys().hold(XK_k);
    press("Ctrl+Shift+K");
    // No waiting here, because an instant target is run within the press.
    EXPECT_EQ(overlay_toggles, 1);
    EXPECT_TRUE(overlay_visible);
    // Several polls while the keys are down: nothing starts.
    std::this_thread::sleep_for(3 * kPendingPollInterval);
    EXPECT_EQ(started(), 0u);
    keys().let_go(XK_k);
    keys().let_go(XK_Shift_L);
    // The release is reported while Control is still down; the macro is due when the last key of
    // the combination is up.
    release("Ctrl+Shift+K");
    keys().let_go(XK_Control_L);
    ASSERT_TRUE(eventually([&] { return started() == 1; }));
    EXPECT_EQ(events("macro-execution-started")[0]["macroId"], kQuick);
    // Waiting for the watch to end gives a second start the chance to show up before the count is
    // checked.
    ASSERT_TRUE(settled());
    EXPECT_EQ(started(), 1u);
    EXPECT_EQ(overlay_toggles, 1);
}

TEST_F(HotKeyHandlerTest, ACombinationHeldMoreThanTwoSecondsRunsNothing) {
    bind("Ctrl+H", kQuick);
    keys().hold(XK_Control_L);
    keys().hold(XK_h);
    // Taken before the press, so the handler's own time can only start later. The extra 60 ms on
    // top of the 2000 ms limit leaves room for that.
    const auto pressed_at = std::chrono::steady_clock::now();
    press("Ctrl+H");
    // Let go only after the limit, while the watch is still polling.
    ASSERT_TRUE(eventually([&] { return std::chrono::steady_clock::now() - pressed_at > kPendingHoldLimit + 60ms; }, 5s));
    keys().let_go(XK_Control_L);
    keys().let_go(XK_h);
    release("Ctrl+H");
    ASSERT_TRUE(settled());
    EXPECT_EQ(started(), 0u);
    // A dropped target must also leave the pending table, not just fail to run.
    EXPECT_TRUE(ctx.shortcuts.pending.with([](auto& m) { return m.empty(); }));
}

// The program's run holds Shift (X reports it down) while the user presses and lets go of
// the rest of a combination with Shift: the run's key is not the user's, the target runs.
TEST_F(HotKeyHandlerTest, ADeferredTargetRunsOnceTheUserLetGoWhileARunStillHoldsShift) {
    bind("Shift+Ctrl+K", kQuick);
    platform::InputHolderScope run;
    // The run's Shift goes down through the program's keyboard, inside the holder's scope. The
    // hold() that follows makes the fake system report it as down, as X would.
    ASSERT_TRUE(ctx.platform.platform.keyboard->press(XK_Shift_L));
    keys().hold(XK_Shift_L);
    keys().hold(XK_Control_L);
    keys().hold(XK_k);
    press("Shift+Ctrl+K");
    // Shift stays down while the user's two keys go up, so the start can come only if the run's
    // key is left out of the watch.
    keys().let_go(XK_k);
    keys().let_go(XK_Control_L);
    release("Shift+Ctrl+K");
    // Well within the 2 s after which a combination still held is dropped.
    EXPECT_TRUE(eventually([&] { return started() == 1; }, 1s));
    // Released after the start has been seen; letting go earlier would hide whether Shift had been
    // ignored.
    ASSERT_TRUE(ctx.platform.platform.keyboard->release(XK_Shift_L));
    keys().let_go(XK_Shift_L);
    ASSERT_TRUE(settled());
    EXPECT_EQ(started(), 1u);
}

// A combination whose keys the release watch does not see runs at the first poll.
TEST_F(HotKeyHandlerTest, ACombinationOfUnwatchedKeysRunsAtTheFirstPoll) {
    bind("Space", kQuick);
    // Space stays down until the run has started, so the start cannot be owed to its release.
    keys().hold(XK_space);
    press("Space");
    ASSERT_TRUE(eventually([&] { return started() == 1; }, 1s));
    keys().let_go(XK_space);
}

TEST_F(HotKeyHandlerTest, APressWhileTheMacroRunsStopsItAndALaterPressStartsItAgain) {
    bind("Ctrl+R", kLong, "instant");
    press("Ctrl+R");
    // The start happens in the background. The second press has to find the run in the list, or
    // there would be nothing to stop.
    ASSERT_TRUE(eventually([&] { return ctx.executions.list().size() == 1; }));
    press("Ctrl+R");
    // The third press waits for the stop to be complete, so that it meets no running macro and
    // starts a new one.
    ASSERT_TRUE(eventually([&] { return count("macro-execution-stopped") == 1; }));
    EXPECT_EQ(started(), 1u);
    press("Ctrl+R");
    ASSERT_TRUE(eventually([&] { return started() == 2; }));
}

TEST_F(HotKeyHandlerTest, WhileSuspendedOnlyF9IsHeard) {
    bind("Ctrl+S", kQuick, "instant");
    bind("F1", "mouse-position-capture", "instant");
    ASSERT_TRUE(call("suspend_native_shortcuts"));
    press("Ctrl+S");
    press("F1");
    // F9 was not bound in this test and is reported all the same, while the two bound combinations
    // pressed before it stay silent.
    press("F9");
    EXPECT_FALSE(handler->busy());
    EXPECT_EQ(count("shortcut-pressed"), 0u);
    EXPECT_EQ(count("f9-pressed"), 1u);
    ASSERT_TRUE(call("resume_native_shortcuts"));
    // The same press works again after resuming, and the count of one shows that the earlier press
    // was not kept for later.
    press("Ctrl+S");
    ASSERT_TRUE(eventually([&] { return started() == 1; }));
}

TEST_F(HotKeyHandlerTest, AnOverlayThatCannotBeReachedIsLoggedNotRaised) {
    // Replaces the fixture's handler with one whose UI thread refuses every job. The toggle can
    // stay empty, because a job that was not accepted never calls it.
    handler = std::make_unique<HotKeyHandler>(
        engine::RunServices{ctx.app, ctx.executions, ctx.catalogue, &ctx.platform.platform, ctx.database}, ctx.shortcuts,
        keys(),
        OverlayToggle{[](std::function<void()>) -> std::expected<void, std::string> {
                          return std::unexpected(std::string("the shell is gone"));
                      },
                      nullptr});
    ASSERT_TRUE(call("configure_overlay_shortcut", {{"shortcut", "Ctrl+O"}}));
    press("Ctrl+O");
    EXPECT_EQ(overlay_toggles, 0);
    // An unknown macro is logged too, and starts nothing.
    bind("Ctrl+M", "no-such-macro", "instant");
    press("Ctrl+M");
    EXPECT_EQ(started(), 0u);
}

TEST(StartHotKeyHandlerTest, StartsTheListenerAndRegistersF9) {
    velto::test::TempDir dir;
    velto::test::TestContext ctx{dir.path() / "data"};
    auto services = engine::RunServices{ctx.app, ctx.executions, ctx.catalogue, &ctx.platform.platform, ctx.database};
    auto& keys = ctx.platform.hotkeys();
    // The overlay functions are left empty, as no overlay shortcut is pressed here.
    ASSERT_TRUE(start_hot_key_handler(services, ctx.shortcuts, keys, {}));
    ASSERT_TRUE(register_f9(keys));
    EXPECT_EQ(keys.registered(), std::set<std::string>{"F9"});
    // Goes through the fake listener instead of calling a handler, which shows that starting it
    // connected the two.
    ASSERT_TRUE(keys.press(platform::parse_hot_key("F9").value()));
    ASSERT_EQ(ctx.app.events().size(), 1u);
    EXPECT_EQ(ctx.app.events()[0].event, "f9-pressed");

    keys.refuse("F9", "F9 is already taken by another program");
    EXPECT_EQ(register_f9(keys).error(), "Failed to register F9 shortcut: F9 is already taken by another program");

    velto::test::TestContext broken{dir.path() / "broken"};
    broken.platform.hotkeys().fail_start("cannot open the X display \":9\"");
    // The services come from the first context; the listener that cannot start is what makes this
    // call fail.
    auto failed = start_hot_key_handler(services, broken.shortcuts, broken.platform.hotkeys(), {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Plugin init error: cannot open the X display \":9\"");
}

}  // namespace
}  // namespace velto::desktop::shortcuts::test
