/*
 * Exercises the registry of active runs, the single-use slots for a pending launch and a pending
 * update, the command-line parser behind `--run-macro`, the process-wide activation slot and the
 * names of operating systems. Starting a run yields a cancel flag and a guard: a stop request only
 * sets the flag, while the guard takes the entry off the list when it finishes or is destroyed.
 * The activation test writes a slot that outlives it, so its outcome depends on what ran earlier
 * in the same process.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/executions.hpp"
#include "core/launch.hpp"
#include "core/managed_state.hpp"
#include "core/os.hpp"
#include "fake_app.hpp"

namespace velto::core {
namespace {

TEST(ExecutionManagerTest, StartListStopFinish) {
    ExecutionManager m;
    EXPECT_TRUE(m.list().empty());
    auto a = m.start("e1", "m1", "First");
    auto b = m.start("e2", "m1", "First");
    auto listed = m.list();
    // The order of `list()` is not part of what is tested, so the copy is sorted by id before it
    // is indexed.
    std::sort(listed.begin(), listed.end(), [](auto& x, auto& y) { return x.execution_id < y.execution_id; });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], (ActiveExecutionInfo{"e1", "m1", "First"}));
    EXPECT_EQ(listed[1].execution_id, "e2");
    EXPECT_EQ(listed[0].to_json().dump(), R"({"executionId":"e1","macroId":"m1","macroName":"First"})");

    EXPECT_TRUE(m.stop("e1"));
    // Each run has its own flag: stopping "e1" leaves "e2" running although both carry the macro
    // id "m1".
    EXPECT_TRUE(a.cancel->load());
    EXPECT_FALSE(b.cancel->load());
    EXPECT_FALSE(m.stop("nope"));
    EXPECT_EQ(m.cancel_flag("nope"), nullptr);
    EXPECT_EQ(m.list().size(), 2u);  // a stop request leaves the entry until the run ends

    m.finish("e1");
    // Finishing an id twice, or one that was never started, changes nothing: of two entries
    // exactly one is left.
    m.finish("e1");
    m.finish("never");
    EXPECT_EQ(m.list().size(), 1u);
    // The run's flag outlives its entry.
    EXPECT_TRUE(a.cancel->load());
}

TEST(ExecutionManagerTest, SecondStartReplacesAndTheFirstGuardRemovesNothing) {
    ExecutionManager m;
    auto first = m.start("same", "m1", "One");
    {
        auto second = m.start("same", "m2", "Two");
        auto listed = m.list();
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].macro_id, "m2");
        EXPECT_TRUE(m.stop("same"));
        EXPECT_TRUE(second.cancel->load());
        // A stop request reaches only the run that holds the id now; the replaced run keeps its
        // own, unset flag.
        EXPECT_FALSE(first.cancel->load());

        // Both guards were made for the id "same", so a guard has to tell its own run from a later
        // one with that id. Removing by id alone would drop the second run's entry here.
        first.guard.finish();  // no longer its entry
        EXPECT_EQ(m.list().size(), 1u);
    }
    // The second guard went out of scope: its own entry is gone.
    EXPECT_TRUE(m.list().empty());
}

TEST(ExecutionManagerTest, GuardMovesAndFinishesOnce) {
    ExecutionManager m;
    ExecutionManager::Guard kept;
    {
        auto s = m.start("e", "m", "");
        // The moved-from guard in `s` has nothing left to finish, so the end of this block keeps
        // the entry.
        kept = std::move(s.guard);
    }
    EXPECT_EQ(m.list().size(), 1u);
    // Assigning over a guard finishes the run it held, here with an empty guard as the new value.
    kept = ExecutionManager::Guard();
    EXPECT_TRUE(m.list().empty());
}

TEST(ExecutionManagerTest, CountedRunsAddToEntriesAndEachScopeEndsOnce) {
    ExecutionManager m;
    EXPECT_EQ(m.running_count(), 0u);
    auto entry = m.start("e1", "m1", "One");
    {
        ExecutionManager::RunScope first = m.count_run();
        ExecutionManager::RunScope second = m.count_run();
        // One listed entry and two counted scopes make 3.
        EXPECT_EQ(m.running_count(), 3u);
        ExecutionManager::RunScope moved(std::move(first));
        EXPECT_EQ(m.running_count(), 3u) << "a move is the same run";
        moved = std::move(second);  // ends the run `moved` held
        EXPECT_EQ(m.running_count(), 2u);
        ExecutionManager::RunScope empty;
        // Taking over an empty scope still ends the run held so far, 2 to 1. The three scopes
        // destroyed at the end of the block then hold nothing and must not lower the count again.
        moved = std::move(empty);
        EXPECT_EQ(m.running_count(), 1u);
    }
    EXPECT_EQ(m.running_count(), 1u);
    entry.guard.finish();
    EXPECT_EQ(m.running_count(), 0u);
}

TEST(PendingDesktopLaunchTest, TakeOnce) {
    PendingDesktopLaunch empty;
    EXPECT_FALSE(empty.has_pending());
    EXPECT_FALSE(empty.take());

    PendingDesktopLaunch p(DesktopMacroLaunch{"abc", true});
    EXPECT_TRUE(p.has_pending());
    auto l = p.take();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->to_json().dump(), R"({"macroId":"abc","showOverlay":true})");
    EXPECT_FALSE(p.take());
    EXPECT_FALSE(p.has_pending());
}

TEST(ParseLaunchTest, Cases) {
    using V = std::vector<std::string>;
    struct Case {
        V args;
        std::optional<DesktopMacroLaunch> expected;
    };
    // The id is trimmed, Unicode spaces included, and one that is blank after trimming means no
    // launch. Both switches are matched whole and with case, and `--show-overlay` counts on either
    // side of the id but starts nothing alone.
    const Case cases[] = {
        {{"velto"}, std::nullopt},
        {{"velto", "--run-macro", "id1"}, DesktopMacroLaunch{"id1", false}},
        {{"velto", "--run-macro", "  id1 \t"}, DesktopMacroLaunch{"id1", false}},
        {{"velto", "--run-macro", "\u00a0id1\u3000"}, DesktopMacroLaunch{"id1", false}},
        {{"velto", "--show-overlay", "--run-macro", "id1"}, DesktopMacroLaunch{"id1", true}},
        {{"velto", "--run-macro", "id1", "--show-overlay"}, DesktopMacroLaunch{"id1", true}},
        {{"velto", "--run-macro"}, std::nullopt},
        {{"velto", "--run-macro", "   "}, std::nullopt},
        // Only the first "--run-macro" counts.
        {{"velto", "--run-macro", " ", "--run-macro", "id2"}, std::nullopt},
        {{"velto", "--run-macro", "id1", "--run-macro", "id2"}, DesktopMacroLaunch{"id1", false}},
        {{"velto", "--RUN-MACRO", "id1"}, std::nullopt},
        {{"velto", "--run-macro=id1"}, std::nullopt},
        {{"velto", "--show-overlay"}, std::nullopt},
        {{"velto", "--run-macro", "id1", "--Show-Overlay"}, DesktopMacroLaunch{"id1", false}},
        {{"--run-macro", "x"}, DesktopMacroLaunch{"x", false}},  // the program path takes part too
        // A command line is bytes: what is not UTF-8 becomes U+FFFD, so the id can be sent as JSON.
        {{"velto", "--run-macro", "ab\xff\xfe"}, DesktopMacroLaunch{"ab\uFFFD\uFFFD", false}},
    };
    for (const auto& c : cases) {
        auto got = parse_desktop_macro_launch(c.args);
        EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.args);
    }
}

TEST(ActivationHandleTest, FirstRegistrationWins) {
    // The two apps differ only by address, which is what the last check compares.
    test::FakeApp first, second;
    // One process-wide slot: only meaningful in a fresh process.
    if (activation_app() != nullptr) GTEST_SKIP() << "slot already set in this process";
    register_activation_handle(first);
    register_activation_handle(second);
    EXPECT_EQ(activation_app(), &first);
}

TEST(ManagedStateTest, StartEmpty) {
    NativeShortcutManager shortcuts;
    EXPECT_TRUE(shortcuts.targets.with([](auto& m) { return m.empty(); }));
    EXPECT_TRUE(shortcuts.pending.with([](auto& m) { return m.empty(); }));
    EXPECT_FALSE(shortcuts.suspended.with([](bool s) { return s; }));
    PendingUpdate update;
    EXPECT_FALSE(update.has_pending());
    update.set(nlohmann::json{{"version", "1.2.0"}});
    // `take` hands the value over and empties the slot, so the next call yields nothing.
    EXPECT_EQ(update.take()->at("version"), "1.2.0");
    EXPECT_FALSE(update.take());
}

TEST(OperatingSystemTest, TextFormsAndBuildPlatform) {
    using namespace core::os_detection;
    // This expectation ties the test to a Linux build.
    EXPECT_EQ(to_string(kBuildOs), "Linux");
    // The number itself is pinned, so inserting or reordering enumerators before `MacOS` fails
    // here.
    EXPECT_EQ(static_cast<int>(OperatingSystem::MacOS), 2);
    EXPECT_EQ(to_string(OperatingSystem::Windows), "Windows");
    EXPECT_EQ(to_string(OperatingSystem::Unknown), "Unknown");
}

}  // namespace
}  // namespace velto::core
