// A run lets go of what its actions left down, whichever way it was started and however it
// ended; a nested call does not, its caller still runs.
#include "engine/held_input.hpp"
#include "run_fixture.hpp"

namespace velto::engine::test {
namespace {

using Strings = std::vector<std::string>;

class HeldInput : public RunsTest {
protected:
    HeldInput() {
        // "downN" presses and keeps the button down; "key" holds Control.
        auto down = [](const MacroAction&, RunContext& ctx) -> ActionResult {
            if (auto r = ctx.platform->pointer->press(platform::MouseButton::Left); !r)
                return std::unexpected(AppError::input_init(r.error()));
            if (auto r = ctx.platform->keyboard->press(0xffe3); !r) return std::unexpected(AppError::input_init(r.error()));
            return CommandResponse::make_success(ActionType::MouseClick, "down");
        };
        for (const char* id : {"down1", "down2", "down3"}) arms.script[id] = down;
        arms.script["fail"] = [](const MacroAction&, RunContext&) -> ActionResult {
            return std::unexpected(AppError::input_init("the action failed"));
        };
        arms.script["inner"] = [this](const MacroAction&, RunContext&) -> ActionResult {
            held_inside_nested = !fixture.platform.input->buttons_down().empty();
            return CommandResponse::make_success(ActionType::MouseClick, "inner");
        };
    }

    void expect_released(const char* how) {
        EXPECT_TRUE(fixture.platform.input->buttons_down().empty()) << how;
        EXPECT_TRUE(fixture.platform.input->keys_down().empty()) << how;
        const Strings entries = fixture.platform.input->entries();
        EXPECT_NE(std::find(entries.begin(), entries.end(), "release held"), entries.end()) << how;
        fixture.platform.input->clear();
    }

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
    ASSERT_TRUE(execute_macro_by_id_async(services(), "outer"));
    threads.join_all();
    expect_released("in the background");
    // The nested macro ran while its caller's button was still down.
    EXPECT_TRUE(held_inside_nested);
}

TEST_F(HeldInput, ReleasingWithoutAPlatformOrWithNothingHeldDoesNothing) {
    release_held_input(nullptr);
    release_held_input(&fixture.platform.platform);
    EXPECT_TRUE(fixture.platform.input->entries().empty());
}

}  // namespace
}  // namespace velto::engine::test
