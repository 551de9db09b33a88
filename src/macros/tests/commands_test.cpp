// The macro commands as the page reaches them: through the command table, with a database
// of their own in a temporary folder.

#include <gtest/gtest.h>

#include <algorithm>

#include "command_context.hpp"
#include "core/error.hpp"
#include "dispatch/dispatcher.hpp"
#include "macros/commands.hpp"
#include "temp_dir.hpp"

using namespace velto;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// A temporary application-data folder and a database of its own for each test.
class MacroCommands : public ::testing::Test {
protected:
    // The body runs after the members below are built, so the table can be filled here.
    MacroCommands() { macros::register_macro_commands(commands); }

    // An unknown name throws instead of returning a failed reply; otherwise a misspelt command
    // would pass for the refusal a test is waiting for.
    dispatch::Reply call(std::string_view name, const json& args = json::object()) {
        const dispatch::Entry* e = commands.find(name);
        if (e == nullptr) throw std::runtime_error("no entry");
        return dispatch::Dispatcher::run_body(*e, args, fixture.context);
    }

    // For calls that have to succeed: a failure throws with the command's name and its error,
    // which ends the test and shows both in its report.
    ordered_json ok(std::string_view name, const json& args = json::object()) {
        auto r = call(name, args);
        if (!r) throw std::runtime_error(std::string(name) + ": " + r.error().dump());
        return *r;
    }

    // Declared before the fixture, which is built from its path. Members are destroyed in reverse,
    // so the folder is still there while the context shuts down.
    velto::test::TempDir dir;
    velto::test::TestContext fixture{dir.path() / "data"};
    dispatch::CommandSet commands;
};

// All 17 fields a macro argument needs, with null for the absent ones. Tests change or erase
// single keys to get a faulty record.
json macro_data(const std::string& id, const std::string& name) {
    return json{{"id", id},
                {"name", name},
                {"created_at", 100},
                {"updated_at", 200},
                {"last_opened", nullptr},
                {"is_favorite", false},
                {"is_enabled", true},
                {"folder_id", nullptr},
                {"version", 1},
                {"tags", ""},
                {"execution_count", 0},
                {"icon_name", "KivoIcon"},
                {"icon_color", "blue"},
                {"shortcut", nullptr},
                {"execution_mode", "debounce"},
                {"actions_count", 0},
                {"graph_json", nullptr}};
}

// `parameters` is a JSON text inside a string, not a nested object, because it is stored and
// returned as text.
json action_data(const std::string& id, const std::string& macro_id, int position) {
    return json{{"id", id},
                {"macro_id", macro_id},
                {"action_type", "left_click"},
                {"category", nullptr},
                {"parameters", "{}"},
                {"description", nullptr},
                {"repeat_count", nullptr},
                {"position", position},
                {"position_x", nullptr},
                {"position_y", nullptr},
                {"is_enabled", true},
                {"created_at", 1},
                {"updated_at", 1}};
}

TEST_F(MacroCommands, EveryCommandIsAsynchronousAndBuilt) {
    for (const char* name : {"create_macro", "update_macro", "delete_macro", "duplicate_macro", "get_all_macros",
                             "get_macro_with_actions", "update_macro_shortcut", "update_macro_icon", "save_macro_actions",
                             "save_macro_with_actions", "export_macro_to_json", "export_multiple_macros_to_json",
                             "import_macro_from_json", "import_multiple_macros_from_json"}) {
        const auto* e = commands.find(name);
        // ASSERT rather than EXPECT, since the next checks go through the pointer.
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->kind(), dispatch::Kind::Async) << name;
        EXPECT_EQ(e->registered_by, dispatch::Family::Macros) << name;
    }
    // Besides the look-ups, one command is really run, whatever the new library holds.
    EXPECT_TRUE(ok("get_all_macros").is_array());
}

// Arguments that cannot be read must be refused with an exact text naming the argument and the
// command.
TEST_F(MacroCommands, ArgumentErrors) {
    struct Case {
        const char* command;
        json args;
        std::string error;
    };
    // The count has to be present in the argument, although the stored actions decide what a read
    // reports.
    auto no_count = macro_data("x", "X");
    no_count.erase("actions_count");
    const Case cases[] = {
        {"create_macro", json::object(),
         "invalid args `macroData` for command `create_macro`: command create_macro missing required key macroData"},
        {"create_macro", json{{"macro_data", macro_data("x", "X")}},
         "invalid args `macroData` for command `create_macro`: command create_macro missing required key macroData"},
        {"create_macro", json{{"macroData", no_count}},
         "invalid args `macroData` for command `create_macro`: missing field `actions_count`"},
        {"update_macro", json{{"macroData", "x"}},
         "invalid args `macroData` for command `update_macro`: invalid type: string \"x\", expected struct Macro"},
        // Keys are read in table order: the bad record fails before the missing list is seen.
        {"save_macro_with_actions", json{{"macroData", json::array()}},
         "invalid args `macroData` for command `save_macro_with_actions`: invalid length 0, expected struct Macro with 17 elements"},
        {"save_macro_with_actions", json{{"macroData", macro_data("x", "X")}, {"actions", json::object()}},
         "invalid args `actions` for command `save_macro_with_actions`: invalid type: map, expected a sequence"},
        {"save_macro_actions", json{{"actions", json::array()}},
         "invalid args `macroId` for command `save_macro_actions`: command save_macro_actions missing required key macroId"},
        {"update_macro_shortcut", json{{"params", json{{"macro_id", "x"}}}},
         "invalid args `params` for command `update_macro_shortcut`: missing field `macroId`"},
        // Plain values are read by the shared argument readers: only the frame is checked here.
        {"duplicate_macro", json{{"macroId", "x"}, {"duplicateName", 3}},
         "invalid args `duplicateName` for command `duplicate_macro`: "},
        {"export_multiple_macros_to_json", json{{"macroIds", json::array({"a", 1})}},
         "invalid args `macroIds` for command `export_multiple_macros_to_json`: "},
    };
    // Compared with the count after the loop, so the test does not depend on what a new database
    // contains.
    const auto before = ok("get_all_macros").size();
    for (const auto& c : cases) {
        auto r = call(c.command, c.args);
        ASSERT_FALSE(r) << c.command;
        // A refused argument answers a plain string, whereas a failed operation answers an object
        // with a category and a message.
        ASSERT_TRUE(r.error().is_string()) << c.command;
        // An expected text that ends in ": " is only a beginning, because the detail after it
        // comes from the shared readers. The others must match in full.
        if (c.error.ends_with(": ")) EXPECT_TRUE(r.error().get<std::string>().starts_with(c.error)) << r.error();
        else EXPECT_EQ(r.error(), ordered_json(c.error)) << c.command;
    }
    // Nothing was stored by a refused call.
    EXPECT_EQ(ok("get_all_macros").size(), before);
}

// One library is taken through the commands in sequence, and the later steps and the final count
// build on the earlier ones.
TEST_F(MacroCommands, LibraryRoundTrip) {
    const auto before = ok("get_all_macros").size();
    ASSERT_EQ(ok("create_macro", {{"macroData", macro_data("c1", "Created")}}), "c1");
    ASSERT_EQ(ok("save_macro_with_actions",
                 {{"macroData", macro_data("s1", "Saved")},
                  {"actions", json::array({action_data("sa1", "s1", 0), action_data("sa2", "s1", 1)})}}),
              "s1");

    auto with = ok("get_macro_with_actions", {{"macroId", "s1"}});
    // The record was sent with an actions_count of 0; the 2 comes from the two stored actions.
    EXPECT_EQ(with["macro_info"]["actions_count"], 2);
    EXPECT_EQ(with["actions"][1]["id"], "sa2");
    EXPECT_TRUE(with["macro_info"]["shortcut"].is_null());

    // Commands without a result answer null.
    ASSERT_TRUE(ok("update_macro_shortcut", {{"params", {{"macroId", "s1"}, {"shortcut", "Ctrl+Q"}}}}).is_null());
    ASSERT_TRUE(ok("update_macro_icon", {{"macroId", "s1"}, {"iconName", "bolt"}, {"iconColor", "green"}}).is_null());
    auto updated = ok("get_macro_with_actions", {{"macroId", "s1"}})["macro_info"];
    EXPECT_EQ(updated["shortcut"], "Ctrl+Q");
    EXPECT_EQ(updated["icon_name"], "bolt");

    // The spaces around the new name are trimmed, and the copy gets its own two actions.
    auto copy_id = ok("duplicate_macro", {{"macroId", "s1"}, {"duplicateName", "  Copy  "}});
    auto copy = ok("get_macro_with_actions", {{"macroId", copy_id}});
    EXPECT_EQ(copy["macro_info"]["name"], "Copy");
    EXPECT_EQ(copy["actions"].size(), 2u);

    // The export answers its document as a string, which goes back into the import unchanged. The
    // import adds a macro even though s1 still exists.
    auto document = ok("export_macro_to_json", {{"macroId", "s1"}});
    ASSERT_TRUE(document.is_string());
    auto imported_id = ok("import_macro_from_json", {{"jsonContent", document}});
    EXPECT_EQ(ok("get_macro_with_actions", {{"macroId", imported_id}})["actions"].size(), 2u);

    // c1 has no actions, so the batch also covers a macro with an empty list.
    auto batch = ok("export_multiple_macros_to_json", {{"macroIds", {"c1", "s1"}}});
    auto ids = ok("import_multiple_macros_from_json", {{"jsonContent", batch}});
    ASSERT_TRUE(ids.is_array());
    EXPECT_EQ(ids.size(), 2u);

    // An empty list removes the stored actions and leaves the macro itself in place.
    ASSERT_TRUE(ok("save_macro_actions", {{"macroId", "s1"}, {"actions", json::array()}}).is_null());
    EXPECT_EQ(ok("get_macro_with_actions", {{"macroId", "s1"}})["macro_info"]["actions_count"], 0);

    // c1, s1, the copy, the import and the batch of two make six new macros; without s1 five
    // remain.
    ASSERT_TRUE(ok("delete_macro", {{"macroId", "s1"}}).is_null());
    auto all = ok("get_all_macros");
    EXPECT_EQ(all.size(), before + 5);  // created, copy, imported, and the batch of two
    for (const auto& m : all) EXPECT_NE(m["id"], "s1");
}

TEST_F(MacroCommands, FailuresAreClassifiedCommandErrors) {
    auto missing = call("get_macro_with_actions", {{"macroId", "nobody"}});
    ASSERT_FALSE(missing);
    // The whole error object is compared with one built by the same classifier. The literal
    // category below is still needed, since a change in the classifier would alter both sides
    // here.
    EXPECT_EQ(missing.error(),
              ordered_json(core::CommandError(core::classify_by_message("Macro not found"), "Macro not found").to_json()));
    EXPECT_EQ(missing.error()["category"], "element_not_found");

    // Neither the name nor the macro is valid, and the answer is about the name, so the name is
    // checked before the macro is missed.
    auto blank = call("duplicate_macro", {{"macroId", "nobody"}, {"duplicateName", "   "}});
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error()["message"], "Duplicate macro name cannot be empty");

    // A document that breaks off after its first brace. Only the start of the message is fixed, as
    // the rest describes the parse failure.
    auto bad = call("import_macro_from_json", {{"jsonContent", "{"}});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error()["message"].get<std::string>().starts_with("Invalid JSON format: "));

    // Creating does not replace: a second macro with the same id fails on the database's unique
    // constraint, whose own text reaches the caller.
    ASSERT_EQ(ok("create_macro", {{"macroData", macro_data("dup", "D")}}), "dup");
    auto clash = call("create_macro", {{"macroData", macro_data("dup", "Other")}});
    ASSERT_FALSE(clash);
    EXPECT_NE(clash.error()["message"].get<std::string>().find("UNIQUE"), std::string::npos);
}

TEST_F(MacroCommands, NulInStoredTextsKeepsTheLibraryListed) {
    using namespace std::string_literals;
    // The s suffix keeps all three characters. As a plain literal the name would end at the NUL
    // and arrive as "a", and the test would prove nothing.
    auto m = macro_data("nul", "a\0b"s);
    m["tags"] = "t\0"s;
    auto action = action_data("nul-a", "nul", 0);
    action["description"] = "a\0b"s;
    // In a raw string the escape stays as six ordinary characters, so the stored parameters hold
    // no NUL byte; one appears only when the text is parsed, as at the end of this test.
    action["parameters"] = R"({"text":"a\u0000b"})";
    ASSERT_EQ(ok("save_macro_with_actions", {{"macroData", m}, {"actions", json::array({action})}}), "nul");

    // One such macro used to make the whole list unanswerable.
    auto all = ok("get_all_macros");
    // Searched by id, so neither the order of the list nor other macros in it matter.
    auto found = std::find_if(all.begin(), all.end(), [](const auto& e) { return e["id"] == "nul"; });
    ASSERT_NE(found, all.end());
    EXPECT_EQ((*found)["name"], "a\0b"s);
    EXPECT_EQ((*found)["tags"], "t\0"s);

    auto with = ok("get_macro_with_actions", {{"macroId", "nul"}});
    EXPECT_EQ(with["actions"][0]["description"], "a\0b"s);

    // Read from the inside out: export the macro, import the document, then fetch the new macro by
    // the id the import answered.
    auto copy =
        ok("get_macro_with_actions",
           {{"macroId", ok("import_macro_from_json", {{"jsonContent", ok("export_macro_to_json", {{"macroId", "nul"}})}})}});
    EXPECT_EQ(copy["macro_info"]["name"], "a\0b"s);
    EXPECT_EQ(json::parse(copy["actions"][0]["parameters"].get<std::string>())["text"], "a\0b"s);
    ASSERT_TRUE(ok("delete_macro", {{"macroId", copy["macro_info"]["id"]}}).is_null());
}

// nested(3) is "[[[]]]": valid JSON, exactly `levels` deep and twice as many characters long.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A text that could not be read back (by an export, an import or a run) is refused before
// anything is written; the deepest one allowed comes back unchanged.
TEST_F(MacroCommands, DeepJsonTextsAreRefusedOnTheWayIn) {
    ASSERT_EQ(ok("save_macro_with_actions",
                 {{"macroData", macro_data("keep", "Keep")}, {"actions", json::array({action_data("keep-a", "keep", 0)})}}),
              "keep");
    // The complete reply is kept, so that each refused call can be checked for having changed
    // nothing at all.
    const auto stored = ok("get_macro_with_actions", {{"macroId", "keep"}});
    const std::string graph_error = "Invalid macro graph: JSON text is nested deeper than 509 levels";
    const std::string parameters_error = "Invalid action parameters: JSON text is nested deeper than 507 levels";

    // The record is taken by value, so the caller's stays as it was. The graph is set as a string,
    // the form in which it is stored.
    auto with_graph = [](json m, const std::string& graph) {
        m["graph_json"] = graph;
        return m;
    };
    // The first action is valid and only the second is too deep. The check therefore has to go
    // past the first, and a save that wrote it before failing would show in the comparison with
    // `stored`.
    auto deep_action = [](std::size_t levels) {
        auto a = action_data("keep-b", "keep", 1);
        a["parameters"] = nested(levels);
        return json::array({action_data("keep-a", "keep", 0), a});
    };
    struct Case {
        const char* command;
        json args;
        std::string error;
    };
    // 510 and 508 are one level above the limits of 509 and 507. The 100000 cases show that a text
    // far beyond them gets the same ordinary refusal.
    const Case cases[] = {
        {"create_macro", {{"macroData", with_graph(macro_data("new", "New"), nested(510))}}, graph_error},
        {"update_macro", {{"macroData", with_graph(macro_data("keep", "Keep"), nested(100000))}}, graph_error},
        {"save_macro_actions", {{"macroId", "keep"}, {"actions", deep_action(508)}}, parameters_error},
        {"save_macro_with_actions",
         {{"macroData", with_graph(macro_data("keep", "Keep"), nested(100000))}, {"actions", json::array()}},
         graph_error},
        {"save_macro_with_actions",
         {{"macroData", macro_data("keep", "Keep")}, {"actions", deep_action(100000)}},
         parameters_error},
    };
    for (const auto& c : cases) {
        auto r = call(c.command, c.args);
        ASSERT_FALSE(r) << c.command;
        EXPECT_EQ(r.error()["message"], c.error) << c.command;
        EXPECT_EQ(r.error()["category"], "invalid_parameters") << c.command;
        // Checked after each case, so that a partial write is reported with the command that
        // caused it.
        EXPECT_EQ(ok("get_macro_with_actions", {{"macroId", "keep"}}), stored) << c.command;
    }
    // The refused create must not have left a macro behind either.
    EXPECT_FALSE(call("get_macro_with_actions", {{"macroId", "new"}}));

    // Exactly at the limits. In a batch document the parameters sit five levels down and the graph
    // three, so 507 + 5 and 509 + 3 both reach 512, the most an import reads.
    const std::string graph = nested(509), parameters = nested(507);
    ASSERT_TRUE(ok("update_macro", {{"macroData", with_graph(macro_data("keep", "Keep"), graph)}}).is_null());
    ASSERT_TRUE(ok("save_macro_actions", {{"macroId", "keep"}, {"actions", deep_action(507)}}).is_null());
    auto batch = ok("export_multiple_macros_to_json", {{"macroIds", {"keep"}}});
    auto ids = ok("import_multiple_macros_from_json", {{"jsonContent", batch}});
    ASSERT_EQ(ids.size(), 1u);
    // The original and its imported copy must both return the deepest texts unchanged.
    for (const auto& id : {ordered_json("keep"), ids[0]}) {
        auto back = ok("get_macro_with_actions", {{"macroId", id}});
        EXPECT_EQ(back["macro_info"]["graph_json"], graph);
        EXPECT_EQ(back["actions"][1]["parameters"], parameters);
    }
}

// The bridge takes get_macro_with_actions through its streamed body; built, that answers
// what the ordinary body answers, and it answers nothing where the ordinary body fails.
TEST_F(MacroCommands, TheStreamedReadAnswersTheOrdinaryReply) {
    json actions = json::array();
    // The remainders by 2 and 3 mix the shapes: action 1 has nested parameters and a position of
    // 120.5, action 2 has "{}" and 241, action 3 has nested parameters and no position.
    for (int i = 0; i < 30; ++i) {
        json a = action_data("st" + std::to_string(i), "st", i);
        a["parameters"] = i % 2 ? R"({"text":"caf\u00e9 \u00e9","nested":{"a":[1,{"b":null}]}})" : "{}";
        a["position_x"] = i % 3 ? json(120.5 * i) : json(nullptr);
        actions.push_back(a);
    }
    ASSERT_EQ(ok("save_macro_with_actions", {{"macroData", macro_data("st", "Streamed é")}, {"actions", actions}}), "st");
    // A macro without actions, for the stream that has no rows to send.
    ASSERT_EQ(ok("create_macro", {{"macroData", macro_data("empty", "Empty")}}), "empty");
    const dispatch::Entry* e = commands.find("get_macro_with_actions");
    ASSERT_NE(e, nullptr);
    // Without a streamed body on the entry the comparisons below would have nothing to run.
    ASSERT_TRUE(e->stream);
    for (const char* id : {"st", "empty"}) {
        auto streamed = dispatch::Dispatcher::run_streamed(*e, json{{"macroId", id}}, fixture.context);
        ASSERT_NE(streamed, nullptr) << id;
        // Comparing the written texts also holds the order of keys and the form of numbers to the
        // ordinary reply.
        EXPECT_EQ(streamed->built().dump(), ok("get_macro_with_actions", {{"macroId", id}}).dump()) << id;
    }
    // A macro that does not exist and a missing argument both answer null, so the caller learns of
    // a failure but not its reason.
    EXPECT_EQ(dispatch::Dispatcher::run_streamed(*e, json{{"macroId", "nobody"}}, fixture.context), nullptr);
    EXPECT_EQ(dispatch::Dispatcher::run_streamed(*e, json::object(), fixture.context), nullptr);
}

}  // namespace
