/*
 * Drives the shortcut commands through call() and checks the answer, the table of targets and the
 * calls that reached a fake hot-key service. Registering a target changes the table and the
 * system's keys, adding one changes the table alone, and suspending gives up the keys but keeps
 * the table. The fake keeps a running log of its calls, so several tests clear it just before the
 * step they look at. Later tests run stored macros through the test command, and the last one
 * takes the hot-key service away.
 */
#include <gtest/gtest.h>

#include "shortcut_fixture.hpp"

namespace velto::desktop::shortcuts::test {
namespace {

using platform::fake::FakeHotKeys;
using Strings = std::vector<std::string>;

class ShortcutCommandsTest : public ShortcutFixture {
protected:
    FakeHotKeys& os() { return ctx.platform.hotkeys(); }

    nlohmann::json target(std::string shortcut, std::string id, std::string name = "Macro") {
        return {{"shortcut", std::move(shortcut)}, {"filePath", std::move(id)}, {"fileName", std::move(name)}};
    }
    // Keeps the order of the answer, so a comparison with an expected list checks the order of the
    // targets as well as their texts and paths.
    Strings owners(std::string shortcut) {
        auto found = call("find_shortcut_owners", {{"shortcut", std::move(shortcut)}});
        EXPECT_TRUE(found);
        Strings out;
        for (const auto& t : *found)
            out.push_back(t["shortcut"].get<std::string>() + " -> " + t["file_path"].get<std::string>());
        return out;
    }
    // Builds the expected error with "action" ahead of "details". Equality of ordered_json objects
    // depends on the order of their keys, so the value is read back from text into the type the
    // commands answer with.
    static nlohmann::ordered_json permission(std::string action, std::string details) {
        return nlohmann::ordered_json::parse(
            nlohmann::json{{"System", {{"Permission", {{"action", action}, {"details", details}}}}}}.dump());
    }
};

// Texts of one combination share its entry and its one registration; each target keeps the
// text it came with, and a target registered again moves to the end.
TEST_F(ShortcutCommandsTest, TextsOfOneCombinationFindTheSameTargets) {
    auto first = call("register_native_shortcut", target("Ctrl+Shift+K", "m1"));
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ((*first)["message"], "Native shortcut 'Ctrl+Shift+K' registered successfully");
    EXPECT_EQ((*first)["action"], "KeyCombination");
    EXPECT_EQ((*first)["success"], true);
    ASSERT_TRUE(call("register_native_shortcut", target("Shift+Ctrl+K", "m2")));
    // The log still has a single entry: m2 joined the entry that m1 had opened, although its
    // modifiers are typed in the other order.
    EXPECT_EQ(os().calls(), Strings{"register shift+control+KeyK"});

    EXPECT_EQ(owners("Ctrl+Shift+K"), (Strings{"Ctrl+Shift+K -> m1", "Shift+Ctrl+K -> m2"}));
    // The listener's own rendering of the key works as a lookup text too.
    EXPECT_EQ(owners("shift+control+KeyK"), owners("Shift+Ctrl+K"));

    // m1 is already in the entry, so it is replaced rather than added twice: two targets remain,
    // m2 moves to the front and m1 now shows the lower-case text.
    ASSERT_TRUE(call("register_native_shortcut", target("ctrl+shift+k", "m1")));
    EXPECT_EQ(owners("Ctrl+Shift+K"), (Strings{"Shift+Ctrl+K -> m2", "ctrl+shift+k -> m1"}));
    EXPECT_EQ(os().calls(), Strings{"register shift+control+KeyK"});

    auto listed = call("list_native_shortcuts");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    // Compared as text, so the order of the fields counts. The request gave neither a mode nor a
    // kind, so "debounce" and "macro" here are the defaults.
    EXPECT_EQ(
        (*listed)[0].dump(),
        R"({"shortcut":"Shift+Ctrl+K","file_path":"m2","file_name":"Macro","enabled":true,"execution_mode":"debounce","target_kind":"macro"})");

    // Removing by one text clears the whole combination, including m1, which was last registered
    // as "ctrl+shift+k".
    auto gone = call("unregister_native_shortcut", {{"shortcut", "Shift+Ctrl+K"}});
    ASSERT_TRUE(gone);
    EXPECT_EQ((*gone)["message"], "Native shortcut 'Shift+Ctrl+K' unregistered successfully");
    EXPECT_TRUE(owners("Ctrl+Shift+K").empty());
    EXPECT_TRUE(os().registered().empty());
}

TEST_F(ShortcutCommandsTest, ARefusedRegistrationLeavesTheTableAsItWas) {
    // The refusal is set up under the listener's rendering of the key, not under the text the
    // command receives.
    os().refuse("control+KeyJ", "control+KeyJ is already taken by another program");
    const struct {
        const char* shortcut;
        nlohmann::ordered_json error;
    } cases[] = {
        {"Ctrl+J", permission("register_shortcut",
                              "Failed to register shortcut 'Ctrl+J': control+KeyJ is already taken by another program")},
        {"", permission("parse_shortcut", "Failed to parse shortcut '': the shortcut is empty")},
        {"Ctrl+\u2191",
         permission("parse_shortcut",
                    "Failed to parse shortcut 'Ctrl+\u2191': unknown key \"\u2191\" in the shortcut \"Ctrl+\u2191\"")},
    };
    // The cases stop at different stages: the first parses and is refused by the system, the empty
    // text and the unknown key fail in parsing. Each must give its own error and leave no target
    // behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortcut);
        auto refused = call("register_native_shortcut", target(c.shortcut, "m1"));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), c.error);
    }
    auto listed = call("list_native_shortcuts");
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
    // One call for three attempts: a text that does not parse is turned down before the system is
    // asked.
    EXPECT_EQ(os().calls(), Strings{"register control+KeyJ"});
}

TEST_F(ShortcutCommandsTest, AddingATargetNeverTouchesTheSystem) {
    // Registering this text fails because it does not parse. Adding it works, since no hot key is
    // requested and the text then serves as its own key in the table.
    auto added = call("add_shortcut_target", target("Ctrl+\u2191", "m1"));
    ASSERT_TRUE(added);
    EXPECT_EQ((*added)["message"], "Shortcut target for 'Ctrl+\u2191' added successfully");
    EXPECT_EQ(owners("Ctrl+\u2191"), Strings{"Ctrl+\u2191 -> m1"});
    EXPECT_TRUE(os().calls().empty());
}

TEST_F(ShortcutCommandsTest, UnregisteringAnUnknownShortcutStillReleasesItsHotKey) {
    // Nothing was bound to this combination, yet the command succeeds and only the message tells
    // the difference.
    auto gone = call("unregister_native_shortcut", {{"shortcut", "Alt+F4"}});
    ASSERT_TRUE(gone);
    EXPECT_EQ((*gone)["message"], "Shortcut 'Alt+F4' was not registered");
    EXPECT_EQ(os().calls(), Strings{"unregister alt+F4"});
    // An unregistration failure is logged, never answered: the bindings are gone already.
    os().fail_unregister("the display went away");
    ASSERT_TRUE(call("register_native_shortcut", target("Alt+F5", "m1")));
    EXPECT_TRUE(call("unregister_native_shortcut", {{"shortcut", "Alt+F5"}}));
    EXPECT_TRUE(owners("Alt+F5").empty());
}

TEST_F(ShortcutCommandsTest, TheOverlayShortcutMovesFromThePreviousTextToTheNewOne) {
    // Without a previous text there is nothing to remove, so this only binds the overlay.
    auto set = call("configure_overlay_shortcut", {{"shortcut", "Ctrl+Alt+O"}});
    ASSERT_TRUE(set);
    EXPECT_EQ((*set)["message"], "Overlay shortcut updated");
    auto found = call("find_shortcut_owners", {{"shortcut", "Alt+Ctrl+O"}});
    ASSERT_EQ(found->size(), 1u);
    // The overlay's target is "instant", unlike the macro default, and keeps the text it was
    // configured with although it was looked up with the modifiers swapped.
    EXPECT_EQ(
        (*found)[0].dump(),
        R"({"shortcut":"Ctrl+Alt+O","file_path":"__velto_overlay__","file_name":"Velto overlay","enabled":true,"execution_mode":"instant","target_kind":"overlay"})");

    // The previous text shares its hot key with a macro: the key stays for the macro.
    ASSERT_TRUE(call("register_native_shortcut", target("Ctrl+Alt+O", "m1")));
    os().clear_calls();
    // The log must show no "unregister" for Ctrl+Alt+O: the overlay's target leaves that entry,
    // but m1 is still in it and needs the key.
    ASSERT_TRUE(call("configure_overlay_shortcut", {{"shortcut", "Ctrl+Alt+P"}, {"previousShortcut", "Ctrl+Alt+O"}}));
    EXPECT_EQ(owners("Ctrl+Alt+O"), Strings{"Ctrl+Alt+O -> m1"});
    EXPECT_EQ(os().calls(), Strings{"register control+alt+KeyP"});

    // Moving it again releases the previous key, which was the overlay's alone.
    os().clear_calls();
    ASSERT_TRUE(call("configure_overlay_shortcut", {{"shortcut", "Ctrl+Alt+Q"}, {"previousShortcut", "Ctrl+Alt+P"}}));
    // The release comes before the new registration. The same order lets the next step take the
    // very key it has just given up.
    EXPECT_EQ(os().calls(), (Strings{"unregister control+alt+KeyP", "register control+alt+KeyQ"}));

    // The same text as before: released and taken again.
    os().clear_calls();
    ASSERT_TRUE(call("configure_overlay_shortcut", {{"shortcut", "Ctrl+Alt+Q"}, {"previousShortcut", "Ctrl+Alt+Q"}}));
    EXPECT_EQ(os().calls(), (Strings{"unregister control+alt+KeyQ", "register control+alt+KeyQ"}));

    // Blank: only the removal.
    os().clear_calls();
    // A text of spaces counts as blank, so the overlay ends up with no shortcut and nothing is
    // registered.
    ASSERT_TRUE(call("configure_overlay_shortcut", {{"shortcut", "  "}, {"previousShortcut", "Ctrl+Alt+Q"}}));
    EXPECT_EQ(os().calls(), Strings{"unregister control+alt+KeyQ"});
    EXPECT_TRUE(owners("Ctrl+Alt+Q").empty());
    // Leaving out both texts is accepted as well.
    ASSERT_TRUE(call("configure_overlay_shortcut"));

    // Modifiers alone do not make a hot key. The action in the error differs from the
    // "parse_shortcut" of an ordinary registration, which tells the caller which setting was
    // wrong.
    auto bad = call("configure_overlay_shortcut", {{"shortcut", "Ctrl+Alt"}});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(),
              permission("parse_overlay_shortcut",
                         "Failed to parse shortcut 'Ctrl+Alt': the shortcut \"Ctrl+Alt\" has modifiers but no key"));
}

TEST_F(ShortcutCommandsTest, ResumeRegistersEveryTextAndF9AgainAndSkipsWhatFails) {
    ASSERT_TRUE(call("register_native_shortcut", target("Ctrl+K", "m1")));
    ASSERT_TRUE(call("register_native_shortcut", target("Ctrl+L", "m2")));
    // This one is only in the table. Its text does not parse, so resuming has no hot key to ask
    // for and passes over it without an error.
    ASSERT_TRUE(call("add_shortcut_target", target("Ctrl+\u2191", "m3")));
    os().clear_calls();

    ASSERT_TRUE(call("suspend_native_shortcuts"));
    EXPECT_TRUE(ctx.shortcuts.is_suspended());
    EXPECT_EQ(os().calls(), Strings{"unregister all"});
    EXPECT_EQ(call("list_native_shortcuts")->size(), 3u);  // the table stays

    os().clear_calls();
    // Set after the first registration of Ctrl+L succeeded, so the refusal strikes during the
    // resume alone.
    os().refuse("control+KeyL", "taken");
    auto resumed = call("resume_native_shortcuts");
    ASSERT_TRUE(resumed);
    EXPECT_TRUE(resumed->is_null());
    EXPECT_FALSE(ctx.shortcuts.is_suspended());
    auto calls = os().calls();
    // The order among the table's combinations is not part of the check, so a sorted copy is
    // compared. That F9 comes last is checked on the log as it was recorded.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Strings{"register F9", "register control+KeyK", "register control+KeyL"}));
    EXPECT_EQ(os().calls().back(), "register F9");
    // Ctrl+L was refused, yet the command succeeded and the keys around it are held again.
    EXPECT_EQ(os().registered(), (std::set<std::string>{"F9", "control+KeyK"}));
}

// A macro target's path is the stored macro's id: the test runs that macro.
TEST_F(ShortcutCommandsTest, TestingAShortcutRunsItsFirstTargetAsAStoredMacro) {
    store_macro("11111111-2222-3333-4444-555555555555", "Quick", 5);
    ASSERT_TRUE(call("register_native_shortcut", target("Ctrl+T", "11111111-2222-3333-4444-555555555555", "Quick")));
    // The second target names no stored macro. The test command still succeeds, because it runs
    // the first target and goes no further.
    ASSERT_TRUE(call("add_shortcut_target", target("Ctrl+T", "missing")));
    auto tested = call("test_native_shortcut", {{"shortcut", "ctrl+t"}});
    ASSERT_TRUE(tested) << tested.error();
    EXPECT_EQ((*tested)["message"], "Test shortcut 'ctrl+t' executed successfully");
    // Checked without waiting: the command answers after its run has ended, so the event is
    // recorded and the list of runs is empty by now.
    EXPECT_EQ(events("macro-executed").size(), 1u);
    EXPECT_TRUE(ctx.executions.list().empty());

    auto missing = call("test_native_shortcut", {{"shortcut", "Ctrl+U"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), permission("test_shortcut", "Shortcut 'Ctrl+U' not found"));

    // Registration does not look the macro up, so a wrong id shows only when the target is run.
    ASSERT_TRUE(call("register_native_shortcut", target("Ctrl+V", "no-such-macro")));
    auto failed = call("test_native_shortcut", {{"shortcut", "Ctrl+V"}});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), permission("test_shortcut", "Macro not found"));
}

// While a test run goes it is a registered run: it can be stopped, and it holds off updates.
TEST_F(ShortcutCommandsTest, AShortcutTestIsARunInProgressUntilItEnds) {
    store_macro("aaaaaaaa-2222-3333-4444-555555555555", "Long", 60000);
    ASSERT_TRUE(call("register_native_shortcut", target("Ctrl+W", "aaaaaaaa-2222-3333-4444-555555555555", "Long")));
    // The test command holds its caller until the run ends, so the stop has to come from a second
    // thread, which first waits for the run to appear in the list.
    std::thread stopper([&] {
        ASSERT_TRUE(eventually([&] { return ctx.executions.list().size() == 1; }));
        EXPECT_EQ(ctx.executions.list()[0].macro_id, "aaaaaaaa-2222-3333-4444-555555555555");
        ctx.executions.stop(ctx.executions.list()[0].execution_id);
    });
    const auto started = std::chrono::steady_clock::now();
    (void)call("test_native_shortcut", {{"shortcut", "Ctrl+W"}});
    // The thread uses the fixture and must be finished before the test goes on; destroying a
    // std::thread that was not joined would end the process.
    stopper.join();
    // The limit shows that the stop cut the run short and let the command return.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
    EXPECT_TRUE(ctx.executions.list().empty());
}

TEST_F(ShortcutCommandsTest, WithoutHotKeysOnThePlatformRegistrationFailsCleanly) {
    // From here on there is no hot-key service at all, so the commands have to cope with a null
    // pointer.
    ctx.platform.platform.hotkeys.reset();
    auto refused = call("register_native_shortcut", target("Ctrl+K", "m1"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              permission("register_shortcut",
                         "Failed to register shortcut 'Ctrl+K': global hot keys are not available on this platform"));
    // Suspending, resuming and unregistering still succeed with no service to call; a new
    // registration is what needs one.
    EXPECT_TRUE(call("suspend_native_shortcuts"));
    EXPECT_TRUE(call("resume_native_shortcuts"));
    EXPECT_TRUE(call("unregister_native_shortcut", {{"shortcut", "Ctrl+K"}}));
}

}  // namespace
}  // namespace velto::desktop::shortcuts::test
