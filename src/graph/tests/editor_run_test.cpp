/*
 * Runs whole macro graphs through the editor command and by stored id, and checks what each run
 * leaves behind. The fixture registers the command, installs the graph runners in its context's
 * catalogue and attaches a mouse handler that counts clicks in place of a real button. A test
 * sends a graph or stores one and runs it, then compares the reply with the traces: click count,
 * emitted events, history rows and steps. The context, its database and the counter are shared by
 * the runs within one test, so those traces add up from run to run.
 */
#include <gtest/gtest.h>

#include "command_context.hpp"
#include "dispatch/registry.hpp"
#include "engine/by_id_runs.hpp"
#include "graph/commands.hpp"
#include "history/task_repository.hpp"
#include "macros/repository.hpp"
#include "storage/variables.hpp"
#include "temp_dir.hpp"

namespace velto::graph {
namespace {

using nlohmann::json;

// One step of each kind that matters to the history: a stored variable, a repeated click without
// delay, and a click told to fail by its own parameter. That parameter means something only to the
// fixture's mouse handler.
constexpr const char* kClickGraph = R"({"nodes":[
    {"id":"start","type":"start"},
    {"id":"g","type":"variable","parameters":{"scope":"global","name":"seen","value":"yes"}},
    {"id":"a","type":"left_click","repeatCount":5,"parameters":{"repeatDelayMs":0}},
    {"id":"b","type":"left_click","parameters":{"fail":true}}],
  "edges":[
    {"id":"e1","source":"start","sourceHandle":"next","target":"g"},
    {"id":"e2","source":"g","sourceHandle":"next","target":"a"},
    {"id":"e3","source":"a","sourceHandle":"next","target":"b"}]})";

class EditorGraphRunTest : public ::testing::Test {
protected:
    EditorGraphRunTest() {
        register_graph_commands(commands);
        // The by-id runs need this as well as the registration above: registering the commands
        // alone puts no runners into a catalogue, as the last test shows.
        install_graph_runners(ctx.catalogue);
        ctx.catalogue.attach(engine::Arm::Mouse,
                             [this](const engine::MacroAction& a, engine::RunContext&) -> engine::ActionResult {
                                 // Counted before the failure is decided, so clicks is the number
                                 // of attempts, failed ones included.
                                 ++clicks;
                                 if (a.parameters.value("fail", false))
                                     return std::unexpected(core::AppError::input_init("the button is stuck"));
                                 return core::CommandResponse::make_success(core::ActionType::MouseClick, "clicked");
                             });
    }

    dispatch::Reply send(const json& args) {
        // The command is looked up by name and used without a check, which relies on the
        // registration in the constructor.
        return commands.find("execute_macro_graph_from_editor")->call(args, ctx.context);
    }

    std::vector<std::string> event_names() const {
        std::vector<std::string> out;
        for (const auto& e : ctx.app.events()) out.push_back(e.event);
        return out;
    }

    std::vector<history::ExecutionHistory> rows() {
        auto r = history::get_execution_history(ctx.database);
        // A failed read is reported here and then yields an empty list, so a test that expects no
        // rows cannot pass on a broken database.
        EXPECT_TRUE(r.has_value());
        return r ? *r : std::vector<history::ExecutionHistory>{};
    }

    test::TempDir dir;
    // Lives in dir, so it is declared after it: it is built once the folder exists and destroyed
    // before dir is.
    test::TestContext ctx{dir.path()};
    dispatch::CommandSet commands;
    int clicks = 0;
};

TEST_F(EditorGraphRunTest, AFailedRunIsRecordedWithItsStepsAndAnswersItsError) {
    auto reply = send({{"graph", json::parse(kClickGraph)}, {"macroId", "m1"}, {"macroName", "Clicks"}});
    ASSERT_FALSE(reply.has_value());
    // The mouse handler's error reaches the caller as JSON, with the display text as its message.
    EXPECT_EQ(reply.error().dump(),
              R"({"category":"unknown","message":"System Error: Failed to initialize input system: the button is stuck"})");
    // Five clicks from the repeats of a and one failed attempt from b.
    EXPECT_EQ(clicks, 6);
    EXPECT_EQ(event_names(), (std::vector<std::string>{"macro-execution-started", "macro-execution-node-failed",
                                                       "macro-execution-failed"}));
    // Counts the nodes of the graph, start included, and not the repeats: start, g, a and b make
    // 4.
    EXPECT_EQ(ctx.app.events()[0].payload["totalActions"], 4);
    // The run is dropped from the list of running executions even though it ended in an error.
    EXPECT_TRUE(ctx.executions.list().empty());

    auto history = rows();
    ASSERT_EQ(history.size(), 1u);
    const auto& row = history[0];
    // A run from the editor has no task of its own, so the task id, task name and path are made up
    // from the macro's id and name.
    EXPECT_EQ(row.task_id, "editor_m1");
    EXPECT_EQ(row.task_name, "Editor run: Clicks");
    EXPECT_EQ(row.macro_file_path, "macro_id:m1");
    EXPECT_FALSE(row.success);
    // Both counts are 5, the clicks of a that went through. The failed click of b is in neither,
    // nor are the start and variable nodes.
    EXPECT_EQ(row.execution_count, 5);
    EXPECT_EQ(row.successful_action_count, 5);
    EXPECT_EQ(row.failed_action_id, "b");
    // The failing node is named by its id alone; no list position is stored for it.
    EXPECT_FALSE(row.failed_action_index);

    auto steps = history::get_execution_steps(ctx.database, row.id);
    ASSERT_TRUE(steps.has_value());
    std::vector<std::tuple<std::int64_t, std::string, std::optional<std::string>, std::string>> got;
    for (const auto& s : *steps) got.emplace_back(s.step_index, s.node_id, s.edge_id, s.status);
    using T = decltype(got)::value_type;
    // Repeats do not make extra steps: the five clicks of a are one row. The failed node has no
    // edge, since the run never went on from it.
    EXPECT_EQ(got, (decltype(got){T{0, "start", "e1", "passed"}, T{1, "g", "e2", "passed"}, T{2, "a", "e3", "passed"},
                                  T{3, "b", std::nullopt, "failed"}}));

    // The global variable was stored for later runs.
    auto globals = storage::variables::get_all_global_variables(ctx.database);
    ASSERT_TRUE(globals.has_value());
    // The value stays although a later node failed, so a failed run does not undo the variables it
    // set.
    ASSERT_EQ(globals->size(), 1u);
    EXPECT_EQ((*globals)[0].name, "seen");
    EXPECT_EQ((*globals)[0].value, "yes");
}

TEST_F(EditorGraphRunTest, WithoutAMacroIdNothingIsTrackedOrRecorded) {
    auto reply = send({{"graph", json::parse(R"({"nodes":[{"id":"start","type":"start"},{"id":"a","type":"left_click"}],
        "edges":[{"id":"e1","source":"start","sourceHandle":"next","target":"a"}]})")}});
    ASSERT_TRUE(reply.has_value());
    // The command has nothing to return on success, so the reply is JSON null.
    EXPECT_EQ(*reply, nullptr);
    // The graph does run; leaving out the macro id drops only the events and the history.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(event_names().empty());
    EXPECT_TRUE(rows().empty());
}

TEST_F(EditorGraphRunTest, AnInvalidGraphFailsTheTrackedRunWithoutHistory) {
    auto reply = send({{"graph", json::parse(R"({"nodes":[],"edges":[]})")}, {"macroId", "m1"}, {"macroName", "M"}});
    ASSERT_FALSE(reply.has_value());
    const std::string text = "System Error: Failed to initialize input system: Invalid macro graph: missing start node";
    EXPECT_EQ(reply.error()["message"], text);
    // The start event goes out before the graph is refused, so a failure event has to follow it
    // for listeners to see the run end. No history row is written, as no node was reached.
    EXPECT_EQ(event_names(), (std::vector<std::string>{"macro-execution-started", "macro-execution-failed"}));
    EXPECT_EQ(ctx.app.events()[1].payload["error"], text);
    EXPECT_TRUE(rows().empty());
}

// Bad documents: the exact reason, nothing run, nothing recorded; stored, the macro is left
// as it was.
TEST_F(EditorGraphRunTest, BadDocumentsAreRefusedWholeWhereverTheyComeFrom) {
    // The 200 arrays are properly closed, so this is valid JSON that the plain parser accepts. The
    // refusal has to come from the depth limit of the graph reader.
    std::string deep = std::string(R"({"nodes":[{"id":"start","type":"start","parameters":{"x":)") + std::string(200, '[') +
                       std::string(200, ']') + "}}],\"edges\":[]}";
    const std::string start_click = R"({"id":"start","type":"start"},{"id":"a","type":"left_click"})";
    // Each reason is searched for as part of the message, because the two routes may put different
    // text around it.
    struct Case {
        const char* name;
        std::string text;
        std::string reason;  // the reader's or the validation's
    };
    // In the last case both edges lead to the same node and are still refused: the rule is one
    // edge for each output, wherever it goes.
    const Case cases[] = {
        {"malformed", R"({"nodes":[{"id":"start","type":"start"}],"edges":[)", ""},
        {"too deep", deep, "recursion limit exceeded"},
        {"duplicate ids", "{\"nodes\":[" + start_click + R"(,{"id":"a","type":"wait"}],"edges":[
            {"id":"e1","source":"start","sourceHandle":"next","target":"a"}]})",
         "Invalid macro graph: duplicate node id 'a'"},
        {"dangling edge", "{\"nodes\":[" + start_click + R"(],"edges":[
            {"id":"e1","source":"start","sourceHandle":"next","target":"a"},
            {"id":"e2","source":"a","sourceHandle":"next","target":"gone"}]})",
         "Invalid macro graph: edge 'e2' references missing target node 'gone'"},
        {"two edges on one output", "{\"nodes\":[" + start_click + R"(],"edges":[
            {"id":"e1","source":"start","sourceHandle":"next","target":"a"},
            {"id":"e2","source":"start","sourceHandle":"next","target":"a"}]})",
         "Invalid macro graph: node 'start' has multiple edges on output 'next'"},
    };
    for (const Case& c : cases) {
        // The case name is added to failure messages, since the loop would otherwise not tell
        // which document went wrong.
        SCOPED_TRACE(c.name);
        // From the editor, already parsed (a text that does not parse never reaches a command).
        if (auto parsed = json::parse(c.text, nullptr, false); !parsed.is_discarded()) {
            auto reply = send({{"graph", parsed}, {"macroId", "m1"}, {"macroName", "M"}});
            ASSERT_FALSE(reply.has_value());
            EXPECT_NE(reply.error().dump().find(c.reason), std::string::npos) << reply.error().dump();
        }
        // Stored.
        macros::models::Macro m;
        // The cases share one database, so each macro gets an id of its own.
        m.id = std::string("stored-") + c.name;
        m.name = "Stored";
        m.graph_json = c.text;
        auto id = macros::repository::create_macro(ctx.database, m);
        // Storing does not validate the graph: even the malformed text is accepted here, and the
        // refusal comes when the macro is run.
        ASSERT_TRUE(id.has_value()) << id.error().message;
        auto before = macros::repository::get_macro_with_actions(ctx.database, *id);
        auto run = engine::execute_macro_by_id(engine::run_services(ctx.context), *id, std::nullopt);
        ASSERT_FALSE(run.has_value());
        EXPECT_NE(run.error().message.find(c.reason), std::string::npos) << run.error().message;
        auto after = macros::repository::get_macro_with_actions(ctx.database, *id);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->macro_info.graph_json, before->macro_info.graph_json);
        // Comparing the time as well catches a run that writes the same text back.
        EXPECT_EQ(after->macro_info.updated_at, before->macro_info.updated_at);
    }
    // Several of these graphs start with a usable path from start to a click. A count of 0 shows
    // that the whole document is judged before the first node runs.
    EXPECT_EQ(clicks, 0);
    // Only the by-id runs keep a row, each a failure.
    for (const auto& row : rows()) EXPECT_FALSE(row.success);
    // The depth limit holds on the parsed argument too.
    auto deep_reply = send({{"graph", json::parse(deep)}});
    // Sent without a macro id, so the limit is shown to hold for untracked runs too.
    ASSERT_FALSE(deep_reply.has_value());
    EXPECT_NE(deep_reply.error().dump().find("recursion limit exceeded"), std::string::npos);
}

TEST_F(EditorGraphRunTest, StoredGraphsRunByIdAndFromAList) {
    macros::models::Macro graph_macro;
    graph_macro.id = "graph";
    graph_macro.name = "Graph";
    graph_macro.graph_json = R"({"nodes":[{"id":"start","type":"start"},{"id":"a","type":"left_click","repeatCount":2}],
        "edges":[{"id":"e1","source":"start","sourceHandle":"next","target":"a"}]})";
    auto graph_id = macros::repository::create_macro(ctx.database, graph_macro);
    ASSERT_TRUE(graph_id.has_value());

    auto by_id = engine::execute_macro_by_id(engine::run_services(ctx.context), *graph_id, std::nullopt);
    // The stored text is read and run with the runner from the catalogue; the two repeats of the
    // single click node give the count below.
    ASSERT_TRUE(by_id.has_value()) << by_id.error().message;
    EXPECT_EQ(clicks, 2);

    // A list macro calling the graph macro.
    macros::models::Macro caller;
    // This macro is given no graph text, so it runs as a list of actions.
    caller.id = "caller";
    caller.name = "Caller";
    auto caller_id = macros::repository::create_macro(ctx.database, caller);
    ASSERT_TRUE(caller_id.has_value()) << caller_id.error().message;
    macros::models::MacroAction call;
    call.id = "call";
    call.macro_id = "caller";
    call.action_type = "execute_macro";
    // Action parameters are stored as JSON text, hence the dump. They carry the id that
    // create_macro returned for the graph.
    call.parameters = json{{"macroId", *graph_id}}.dump();
    ASSERT_TRUE(macros::repository::save_macro_actions(ctx.database, *caller_id, {call}).has_value());
    auto nested = engine::execute_macro_by_id(engine::run_services(ctx.context), *caller_id, std::nullopt);
    ASSERT_TRUE(nested.has_value()) << nested.error().message;
    // The counter was not reset: 2 from the direct run and 2 more through the caller.
    EXPECT_EQ(clicks, 4);
}

// The runners belong to the catalogue they were installed in: a program put together
// without them (another context, with the graph commands registered all the same) runs no
// graph macro by id and says why.
TEST_F(EditorGraphRunTest, AContextWhoseCatalogueHasNoGraphRunnersRunsNoGraphMacro) {
    test::TempDir other_dir;
    test::TestContext other{other_dir.path()};
    macros::models::Macro graph_macro;
    graph_macro.id = "graph";
    graph_macro.name = "Graph";
    // A lone start node is enough to pass validation elsewhere, so the refusal below is about the
    // absent runner and not about the graph.
    graph_macro.graph_json = R"({"nodes":[{"id":"start","type":"start"}],"edges":[]})";
    auto graph_id = macros::repository::create_macro(other.database, graph_macro);
    ASSERT_TRUE(graph_id.has_value()) << graph_id.error().message;

    const engine::RunServices services = engine::run_services(other.context);
    // The run services take their runners from the context's catalogue, and an empty one tests as
    // false. Both kinds are looked at: one for a macro run by its id, one for a graph called from
    // another macro.
    EXPECT_FALSE(services.run_stored_graph);
    EXPECT_FALSE(services.run_nested_graph);
    auto by_id = engine::execute_macro_by_id(services, *graph_id, std::nullopt);
    ASSERT_FALSE(by_id.has_value());
    EXPECT_NE(by_id.error().message.find("graph runs are not available yet"), std::string::npos) << by_id.error().message;

    // The fixture's context, alive at the same time, still has its runner, so installation is not
    // shared between contexts.
    EXPECT_TRUE(engine::run_services(ctx.context).run_stored_graph);
}

}  // namespace
}  // namespace velto::graph
