// Every kind of run counts as in progress while it lasts, registered or not, so that what
// must wait for runs to end (an update) sees them all.

#include <fstream>
#include <functional>

#include "dispatch/dispatcher.hpp"
#include "engine/file_commands.hpp"
#include "run_fixture.hpp"

namespace velto::engine::test {
namespace {

using nlohmann::json;

// Starts runs through the registered commands and looks at the run count from inside them. The
// scripted "probe" arm records running_count() each time it is called, so a test can compare the
// count during a run with the count after it.
class RunCount : public RunsTest {
protected:
    RunCount() {
        register_run_commands(commands);
        register_file_commands(commands);
        arms.script["probe"] = [this](const MacroAction&, RunContext&) -> ActionResult {
            seen.push_back(fixture.executions.running_count());
            return core::CommandResponse::make_success(core::ActionType::MouseClick, "probed");
        };
    }

    // Runs the command body directly with the fixture's context. An unknown name throws, so a
    // misspelt command cannot be mistaken for a run that failed, which the failure test expects.
    dispatch::Reply invoke(const std::string& name, const json& args) {
        const dispatch::Entry* e = commands.find(name);
        if (e == nullptr) throw std::runtime_error("no entry " + name);
        return dispatch::Dispatcher::run_body(*e, args, context());
    }

    // The id must stay "probe", since that is what leads the fake arms to the recording script.
    static json sent_probe() {
        return json::array(
            {{{"id", "probe"}, {"action_type", "left_click"}, {"parameters", json::object()}, {"isEnabled", true}}});
    }

    dispatch::CommandSet commands;
    std::vector<std::size_t> seen;
};

TEST_F(RunCount, EveryRunIsCountedWhileItRunsAndNoLonger) {
    // The same probe is stored as a macro and written to a file, so each kind of run below reaches
    // the same arm by its own route.
    store("m1", "Mine", {click("probe")});
    const std::string file = (dir / "probe.json").string();
    std::ofstream(file) << json{{"name", "p"}, {"version", "1.0"}, {"actions", sent_probe()}}.dump();

    struct Case {
        const char* kind;
        std::function<bool()> run;
    };
    const Case cases[] = {
        {"by id, with history", [&] { return execute_macro_by_id(services(), "m1", std::nullopt).has_value(); }},
        {"by id, without history",
         [&] {
             return invoke("execute_macro_by_id_no_history", {{"macroId", "m1"}}).has_value();
         }},
        {"an editor list without a macro",
         [&] {
             return invoke("execute_macro_actions_from_editor", {{"actions", sent_probe()}}).has_value();
         }},
        {"a macro file",
         [&] {
             return invoke("execute_macro_file", {{"filePath", file}}).has_value();
         }},
        {"a synchronous action list",
         [&] {
             return invoke("execute_macro_actions", {{"actions", sent_probe()}}).has_value();
         }},
    };
    for (const Case& c : cases) {
        // Clearing first means that a size of exactly one proves this case reached the arm, and
        // did so once.
        seen.clear();
        ASSERT_TRUE(c.run()) << c.kind;
        ASSERT_EQ(seen.size(), 1u) << c.kind;
        EXPECT_GE(seen[0], 1u) << c.kind << " ran uncounted";
        // Read at once, without waiting, so the count must already have dropped when the call
        // returns. A count left behind would hold up whatever waits for runs to end.
        EXPECT_EQ(fixture.executions.running_count(), 0u) << c.kind << " is still counted after its end";
    }
}

TEST_F(RunCount, AFailedRunIsNoLongerCounted) {
    arms.script["bad"] = [](const MacroAction&, RunContext&) -> ActionResult { return fails_with("broken"); };
    const json list =
        json::array({{{"id", "bad"}, {"action_type", "left_click"}, {"parameters", json::object()}, {"isEnabled", true}}});
    // Both commands report the failed action as an error, and the count must drop on that path as
    // well.
    EXPECT_FALSE(invoke("execute_macro_actions", {{"actions", list}}));
    EXPECT_FALSE(invoke("execute_macro_actions_from_editor", {{"actions", list}}));
    EXPECT_EQ(fixture.executions.running_count(), 0u);
}

}  // namespace
}  // namespace velto::engine::test
