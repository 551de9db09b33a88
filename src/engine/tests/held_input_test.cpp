// A run lets go of what its actions left down, whichever way it was started and however it
// ended; a nested call does not, its caller still runs.
#include <condition_variable>
#include <mutex>
#include <set>

#include "engine/held_input.hpp"
#include "run_fixture.hpp"

namespace velto::engine::test {
namespace {

using Strings = std::vector<std::string>;

// Scripts the actions by id on top of the run fixture, so a stored macro made of clicks with these
// ids presses real entries into the fake input, which the tests then inspect.
class HeldInput : public RunsTest {
protected:
    HeldInput() {
        // "downN" presses and keeps the button down; "key" holds Control.
        auto down = [](const MacroAction&, RunContext& ctx) -> ActionResult {
            // Pressing goes through the platform of the run's context, not straight to the fake
            // input, so that the hold is made within the run that must later release it.
            if (auto r = ctx.platform->pointer->press(platform::MouseButton::Left); !r)
                return std::unexpected(core::AppError::input_init(r.error()));
            if (auto r = ctx.platform->keyboard->press(0xffe3); !r)
                return std::unexpected(core::AppError::input_init(r.error()));
            return core::CommandResponse::make_success(core::ActionType::MouseClick, "down");
        };
        for (const char* id : {"down1", "down2", "down3"}) arms.script[id] = down;
        arms.script["fail"] = [](const MacroAction&, RunContext&) -> ActionResult {
            return std::unexpected(core::AppError::input_init("the action failed"));
        };
        // Records what it sees instead of asserting, because in the background case it runs on
        // another thread; the test reads the flag after joining.
        arms.script["inner"] = [this](const MacroAction&, RunContext&) -> ActionResult {
            held_inside_nested = !fixture.platform.input->buttons_down().empty();
            return core::CommandResponse::make_success(core::ActionType::MouseClick, "inner");
        };
    }

    // Empty sets alone would also be found if nothing had been pressed, so the "release held"
    // entry is required as proof that a release took place. The log is then cleared so that one
    // run's entry cannot satisfy the check for the next.
    void expect_released(const char* how) {
        EXPECT_TRUE(fixture.platform.input->buttons_down().empty()) << how;
        EXPECT_TRUE(fixture.platform.input->keys_down().empty()) << how;
        const Strings entries = fixture.platform.input->entries();
        EXPECT_NE(std::find(entries.begin(), entries.end(), "release held"), entries.end()) << how;
        fixture.platform.input->clear();
    }

    // Starts as false, so a nested macro that never ran fails the test just like one that found
    // the button already up.
    bool held_inside_nested = false;
};

TEST_F(HeldInput, EveryFormOfRunByIdLetsGoWhenItEnds) {
    store("done", "Done", {click("down1")});
    store("failed", "Failed", {click("down2"), click("fail")});
    store("inner", "Inner", {click("inner")});
    store("outer", "Outer", {click("down3"), call("c", "inner")});

    EXPECT_TRUE(execute_macro_by_id(services(), "done", std::nullopt));
    expect_released("with history");
    EXPECT_FALSE(execute_macro_by_id_no_history(services(), "failed"));
    expect_released("without history");
    // The background run presses in down3, then calls the nested macro, and releases when the
    // outer run is over. Joining first is what makes the check below meaningful, since the release
    // happens on the run's thread.
    ASSERT_TRUE(execute_macro_by_id_async(services(), "outer"));
    threads.join_all();
    expect_released("in the background");
    // The nested macro ran while its caller's button was still down.
    EXPECT_TRUE(held_inside_nested);
}

// Run A holds Shift and waits; run B ends meanwhile. B lets go only of what it pressed: Shift
// stays down for A (also when B held it too) until A ends.
TEST_F(HeldInput, ARunThatEndsLeavesTheKeysAnotherRunHolds) {
    constexpr platform::KeySym kShift = 0xffe1;
    // Guards the two flags below, through which the test thread and run A take turns.
    std::mutex mutex;
    std::condition_variable changed;
    bool a_holds = false;
    bool a_may_end = false;
    arms.script["hold shift"] = [&](const MacroAction&, RunContext& ctx) -> ActionResult {
        if (auto r = ctx.platform->keyboard->press(kShift); !r)
            return std::unexpected(core::AppError::input_init(r.error()));
        // Locked after the press, so whoever sees a_holds set can rely on Shift being down
        // already.
        std::unique_lock lock(mutex);
        a_holds = true;
        changed.notify_all();
        // The predicate covers spurious wake-ups and the case where a_may_end was set before the
        // wait began.
        changed.wait(lock, [&] { return a_may_end; });
        return core::CommandResponse::make_success(core::ActionType::KeyPress, "held");
    };
    // Presses Shift, which A also holds, and the right button, which B alone holds, so one run
    // shows both outcomes at its end.
    arms.script["shift too"] = [&](const MacroAction&, RunContext& ctx) -> ActionResult {
        if (auto r = ctx.platform->keyboard->press(kShift); !r)
            return std::unexpected(core::AppError::input_init(r.error()));
        if (auto r = ctx.platform->pointer->press(platform::MouseButton::Right); !r)
            return std::unexpected(core::AppError::input_init(r.error()));
        return core::CommandResponse::make_success(core::ActionType::KeyPress, "held too");
    };
    // The same action under a second id, used by the macro that goes on to release Shift itself.
    arms.script["shift too, then up"] = arms.script["shift too"];
    // An explicit release by B while A still holds the key: B gives up its own hold, and the key
    // is expected to stay down.
    arms.script["shift up"] = [&](const MacroAction&, RunContext& ctx) -> ActionResult {
        if (auto r = ctx.platform->keyboard->release(kShift); !r)
            return std::unexpected(core::AppError::input_init(r.error()));
        return core::CommandResponse::make_success(core::ActionType::KeyPress, "up");
    };
    store("a", "A", {click("hold shift")});
    store("b-nothing", "B", {click("inner")});
    store("b-shift", "B with Shift", {click("shift too")});
    store("b-shift-released", "B letting go of Shift", {click("shift too, then up"), click("shift up")});

    ASSERT_TRUE(execute_macro_by_id_async(services(), "a"));
    {
        std::unique_lock lock(mutex);
        // The time limit turns a run A that never reaches its press into a test failure instead of
        // an endless wait.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return a_holds; }));
    }
    for (const char* b : {"b-nothing", "b-shift", "b-shift-released"}) {
        SCOPED_TRACE(b);
        EXPECT_TRUE(execute_macro_by_id_no_history(services(), b));
        // Compared with the exact set, so it catches both Shift being lost and another key being
        // left down.
        EXPECT_EQ(fixture.platform.input->keys_down(), std::set<platform::KeySym>{kShift});
        // What B alone held, it let go of.
        EXPECT_TRUE(fixture.platform.input->buttons_down().empty());
    }
    {
        std::lock_guard lock(mutex);
        a_may_end = true;
        changed.notify_all();
    }
    // A's scripts refer to local variables of this test, so the thread has to end before they go
    // out of scope.
    threads.join_all();
    EXPECT_TRUE(fixture.platform.input->keys_down().empty());
    // The account of holds must be empty as well as the fake keyboard; a leftover entry could make
    // a later release wait for a holder that is gone.
    EXPECT_TRUE(fixture.platform.platform.held_input->held().empty());
}

TEST_F(HeldInput, ReleasingWithoutAPlatformOrWithNothingHeldDoesNothing) {
    // The null call must return without touching anything, and with a platform but no holds not
    // even a "release held" entry may be written.
    release_held_input(nullptr);
    release_held_input(&fixture.platform.platform);
    EXPECT_TRUE(fixture.platform.input->entries().empty());
}

}  // namespace
}  // namespace velto::engine::test
