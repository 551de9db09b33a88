/*
 * Takes macros out of a test database as JSON text and back in, and checks both the text and the
 * rows that result. The usual path is to save through the repository, export, import the text, and
 * read the stored copy with `load`. The import goes into the database that still holds the source,
 * so the copy needs ids of its own. Refused documents and stored texts nested too deep are checked
 * by their error and by what the database holds afterwards. The depth tests stand on the plain
 * `DbTest` and save their own macros; the others start from the macro of `ExportImportTest`.
 */
#include <gtest/gtest.h>

#include "macros/export_import.hpp"
#include "macros/repository.hpp"
#include "macros/stored_json.hpp"
#include "storage/util.hpp"
#include "test_db.hpp"

using namespace velto;
using namespace velto::macros::export_import;
using nlohmann::json;
using velto::macros::test::DbTest;
using velto::macros::test::make_action;
using velto::macros::test::make_macro;

namespace {

// `from` must not be empty: an empty text is found at every position, so the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
    return s;
}

// The nesting equals `levels`: 2 gives `[[]]`. Zero gives an empty text, which is not JSON.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A single document whose one action's parameters, or whose graph, is `levels` deep: the
// document itself is 3 + levels, or 1 + levels, deep.
std::string deep_parameters_document(std::size_t levels) {
    // The three outer levels are the document, the actions array and the action. With 508 levels
    // the document is 511 deep: it passes the document's limit of 512, so the limit of 507 for
    // parameters is the one that answers.
    return R"({"name":"Deep","actions":[{"type":"t","parameters":)" + nested(levels) + "}]}";
}
std::string deep_graph_document(std::size_t levels) {
    // Only the document object encloses the graph, so 510 levels make 511, again under 512 but
    // over the graph's own limit of 509.
    return R"({"name":"Deep","actions":[],"graph":)" + nested(levels) + "}";
}

// Throws because the ASSERT macros can only be used in functions returning void; GoogleTest
// reports the exception as a failure of the running test.
macros::models::MacroWithActions load(const storage::PoolHandle& pool, const std::string& id) {
    auto r = macros::repository::get_macro_with_actions_with_pool(pool, id);
    if (!r) throw std::runtime_error(r.error());
    return *r;
}

}  // namespace

// Holds one list macro, m1, whose two actions differ in each field an export carries, so that a
// value taken from the wrong action shows.
class ExportImportTest : public DbTest {
protected:
    void SetUp() override {
        auto m = make_macro("m1", "Clic \"rapide\" é");
        m.tags = "work, daily";
        m.is_favorite = true;
        // Count, version, shortcut and mode differ from what an import gives (0, 1, none,
        // debounce). The round trip can therefore tell a reset value from a copied one.
        m.execution_count = 5;
        m.version = 2;
        m.shortcut = "Ctrl+Alt+K";
        m.execution_mode = "instant";
        auto a0 = make_action("a0", "m1", 0);
        a0.description = "first\nline";
        a0.repeat_count = 3;
        // The keys are out of alphabetical order on purpose: the exported text must list them
        // sorted, with `nested` first and `y` last.
        a0.parameters = R"({"y":2,"x":1,"nested":{"b":true,"a":[]}})";
        auto a1 = make_action("a1", "m1", 1, "key_press");
        a1.category.reset();
        a1.is_enabled = false;
        // The save accepts a text that is not JSON; the export has to replace it, since the
        // document embeds parameters as a value and not as a string.
        a1.parameters = "not json";
        // No exported member carries this position, so an imported copy must come back without
        // one.
        a1.position_x = 10.0;
        // The actions are passed in reverse of their positions, while the export must list a0
        // first.
        ASSERT_TRUE(macros::repository::save_macro_with_actions_with_pool(pool, m, {a1, a0}));
    }
};

TEST_F(ExportImportTest, SingleDocumentText) {
    // The export stamps the current time, which the test cannot know beforehand, so it is
    // bracketed by two clock readings.
    std::int64_t before = storage::now_ms();
    auto text = export_macro_to_json_with_pool(pool, "m1");
    std::int64_t after = storage::now_ms();
    ASSERT_TRUE(text) << text.error();
    auto exported_at = json::parse(*text)["metadata"]["exported_at"].get<std::int64_t>();
    EXPECT_GE(exported_at, before);
    EXPECT_LE(exported_at, after);

    // Fixes the whole layout: two-space indent, sorted keys, `é` left unescaped, and absent values
    // written as null rather than left out. Actions have no position member; their order in the
    // array stands for it.
    const std::string expected = R"({
  "actions": [
    {
      "category": "Souris",
      "description": "first\nline",
      "id": "a0",
      "is_enabled": true,
      "parameters": {
        "nested": {
          "a": [],
          "b": true
        },
        "x": 1,
        "y": 2
      },
      "repeat": 3,
      "type": "left_click"
    },
    {
      "category": null,
      "description": null,
      "id": "a1",
      "is_enabled": false,
      "parameters": {},
      "repeat": null,
      "type": "key_press"
    }
  ],
  "graph": null,
  "metadata": {
    "execution_count": 5,
    "exported_at": EXPORTED_AT,
    "is_favorite": true,
    "tags": "work, daily",
    "velto_export_version": "1.0",
    "version": 2
  },
  "name": "Clic \"rapide\" é"
})";
    // The stamp read from the document goes into the placeholder, so every other character is
    // compared exactly.
    EXPECT_EQ(*text, replace_all(expected, "EXPORTED_AT", std::to_string(exported_at)));
}

TEST_F(ExportImportTest, BatchDocumentText) {
    // An empty list of ids is not an error and gives a document with an empty array.
    auto text = export_multiple_macros_to_json_with_pool(pool, {});
    ASSERT_TRUE(text) << text.error();
    auto at = json::parse(*text)["metadata"]["exported_at"].get<std::int64_t>();
    EXPECT_EQ(*text, replace_all(R"({
  "macros": [],
  "metadata": {
    "count": 0,
    "exported_at": AT,
    "velto_export_version": "1.0"
  }
})",
                                 "AT", std::to_string(at)));

    // A repeated id is exported once per mention, and the count follows the list, not the number
    // of distinct macros.
    auto twice = export_multiple_macros_to_json_with_pool(pool, {"m1", "m1"});
    ASSERT_TRUE(twice);
    auto doc = json::parse(*twice);
    EXPECT_EQ(doc["metadata"]["count"], 2);
    ASSERT_EQ(doc["macros"].size(), 2u);
    EXPECT_EQ(doc["macros"][1]["name"], "Clic \"rapide\" é");

    // One unknown id fails the whole export, even after a good one; no partial document comes
    // back.
    auto missing = export_multiple_macros_to_json_with_pool(pool, {"m1", "nobody"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Macro not found");
}

TEST_F(ExportImportTest, RoundTripOfAListMacro) {
    auto text = export_macro_to_json_with_pool(pool, "m1");
    ASSERT_TRUE(text);
    std::int64_t before = storage::now_ms();
    auto id = import_macro_from_json_with_pool(pool, *text);
    ASSERT_TRUE(id) << id.error();
    EXPECT_NE(*id, "m1");

    auto source = load(pool, "m1");
    auto copy = load(pool, *id);
    const auto& c = copy.macro_info;
    EXPECT_EQ(c.name, source.macro_info.name);
    EXPECT_EQ(c.tags, "work, daily");
    EXPECT_TRUE(c.is_favorite);
    // From here on come the fields an import sets itself: the source has version 2 and five runs,
    // the copy starts at 1 and 0. Dropping the shortcut also keeps two macros from claiming the
    // same keys.
    EXPECT_EQ(c.version, 1);
    EXPECT_EQ(c.execution_count, 0);
    EXPECT_EQ(c.icon_name, "KivoIcon");
    EXPECT_EQ(c.icon_color, "blue");
    EXPECT_FALSE(c.shortcut);
    EXPECT_EQ(c.execution_mode, "debounce");
    EXPECT_TRUE(c.is_enabled);
    EXPECT_FALSE(c.last_opened);
    EXPECT_FALSE(c.graph_json);
    EXPECT_GE(c.created_at, before);
    // Macro and actions share a single creation time, as the check on each action's `created_at`
    // confirms below.
    EXPECT_EQ(c.updated_at, c.created_at);

    ASSERT_EQ(copy.actions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& s = source.actions[i];
        const auto& a = copy.actions[i];
        EXPECT_NE(a.id, s.id);
        EXPECT_EQ(a.macro_id, *id);
        // The position comes from the place in the document's array, counted from 0.
        EXPECT_EQ(a.position, static_cast<std::int64_t>(i));
        EXPECT_EQ(a.action_type, s.action_type);
        EXPECT_EQ(a.category, s.category);
        EXPECT_EQ(a.description, s.description);
        EXPECT_EQ(a.repeat_count, s.repeat_count);
        EXPECT_EQ(a.is_enabled, s.is_enabled);
        EXPECT_FALSE(a.position_x);
        EXPECT_EQ(a.created_at, c.created_at);
    }
    // Compared as parsed values, because the export sorts the keys and the copy's text need not
    // match the source's.
    EXPECT_EQ(json::parse(copy.actions[0].parameters), json::parse(source.actions[0].parameters));
    // Unreadable parameters travel as an empty object.
    EXPECT_EQ(copy.actions[1].parameters, "{}");
}

TEST_F(ExportImportTest, RoundTripOfAGraphMacro) {
    auto g = make_macro("g", "Graph");
    g.graph_json =
        R"({"nodes":[{"id":"start","type":"start","parameters":{}},{"id":"n1","type":"left_click","parameters":{"x":1.5}}],"edges":[{"id":"e","source":"start","sourceHandle":"next","target":"n1"}]})";
    ASSERT_TRUE(macros::repository::save_macro_with_actions_with_pool(pool, g, {}));
    auto text = export_macro_to_json_with_pool(pool, "g");
    ASSERT_TRUE(text);
    auto doc = json::parse(*text);
    // A graph macro still exports an empty `actions` array; an import refuses a document without
    // that member.
    EXPECT_EQ(doc["actions"], json::array());
    EXPECT_EQ(doc["graph"], json::parse(*g.graph_json));

    auto id = import_macro_from_json_with_pool(pool, *text);
    ASSERT_TRUE(id) << id.error();
    auto copy = load(pool, *id);
    EXPECT_TRUE(copy.actions.empty());
    ASSERT_TRUE(copy.macro_info.graph_json);
    EXPECT_EQ(json::parse(*copy.macro_info.graph_json), json::parse(*g.graph_json));
    // None of the strings in this graph holds a space, so a space found here could only come from
    // layout.
    EXPECT_EQ(copy.macro_info.graph_json->find(' '), std::string::npos);  // compact
    // With no list actions the count comes from the graph: two nodes, of which the start node is
    // not counted, leave 1.
    EXPECT_EQ(copy.macro_info.actions_count, 1);

    // A graph text that is not JSON is exported as null and comes back without a graph.
    ASSERT_TRUE(pool->execute("UPDATE macros SET graph_json = '{broken' WHERE id = 'g'"));
    auto broken = export_macro_to_json_with_pool(pool, "g");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(json::parse(*broken)["graph"].is_null());
    auto id2 = import_macro_from_json_with_pool(pool, *broken);
    ASSERT_TRUE(id2);
    EXPECT_FALSE(load(pool, *id2).macro_info.graph_json);
}

TEST_F(ExportImportTest, LenientDocumentValues) {
    // Optional members of the wrong kind fall back to a default instead of failing the import, and
    // an unfamiliar export version is no obstacle.
    auto id = import_macro_from_json_with_pool(pool, R"({
        "name": "  spaced  ",
        "actions": [
            {"type": "a", "repeat": 3.0, "parameters": null, "is_enabled": "no", "category": 5},
            {"type": "b", "repeat": "3"},
            {"type": "c", "repeat": -1, "parameters": [1, 2], "description": "d"},
            {"type": "d", "repeat": 18446744073709551615}
        ],
        "metadata": {"is_favorite": "true", "tags": 7, "velto_export_version": "9.9"}
    })");
    ASSERT_TRUE(id) << id.error();
    auto m = load(pool, *id);
    EXPECT_EQ(m.macro_info.name, "  spaced  ");
    EXPECT_FALSE(m.macro_info.is_favorite);
    EXPECT_EQ(m.macro_info.tags, "");
    ASSERT_EQ(m.actions.size(), 4u);
    // 3.0 is a floating-point value in JSON, so it does not count as an integer and the repeat is
    // dropped.
    EXPECT_FALSE(m.actions[0].repeat_count);
    // An explicit null is kept as the text `null`; only a missing member becomes `{}`, as the next
    // action shows.
    EXPECT_EQ(m.actions[0].parameters, "null");
    EXPECT_TRUE(m.actions[0].is_enabled);
    EXPECT_FALSE(m.actions[0].category);
    EXPECT_FALSE(m.actions[1].repeat_count);
    EXPECT_EQ(m.actions[1].parameters, "{}");
    EXPECT_EQ(m.actions[2].repeat_count, -1);
    EXPECT_EQ(m.actions[2].parameters, "[1,2]");
    EXPECT_EQ(m.actions[2].description, "d");
    // 18446744073709551615 is an integer but exceeds the int64 range, so it is dropped rather than
    // wrapped to -1.
    EXPECT_FALSE(m.actions[3].repeat_count);

    auto bare = import_macro_from_json_with_pool(pool, R"({"name": "Empty", "actions": []})");
    ASSERT_TRUE(bare);
    auto e = load(pool, *bare);
    EXPECT_TRUE(e.actions.empty());
    EXPECT_FALSE(e.macro_info.graph_json);
    EXPECT_EQ(e.macro_info.tags, "");
    EXPECT_FALSE(e.macro_info.is_favorite);
}

TEST_F(ExportImportTest, FailingImportLeavesNothing) {
    struct Case {
        std::string document;
        const char* message;  // whole message, or its prefix when it ends with ": "
    };
    // In the first case the parser takes `n` for the start of `null` and gives up at `o`, hence
    // column 3. The second shows that a number too large for a double fails the document even in a
    // member the import has no use for. In the last two cases a valid action comes before the bad
    // one, so an import that stored as it went would leave rows behind.
    const Case cases[] = {
        {"{not json",
         "Invalid JSON format: parse error at line 1, column 3: syntax error while parsing object key - invalid literal; "
         "last read: '{no'; expected string literal"},
        {R"({"name": "x", "actions": [], "metadata": {"n": 1e500}})",
         "Invalid JSON format: number overflow parsing '1e500'"},
        // Writing such a value out again recursed once per level.
        {deep_parameters_document(100000), "Invalid JSON format: JSON text is nested deeper than 512 levels"},
        {deep_graph_document(100000), "Invalid JSON format: JSON text is nested deeper than 512 levels"},
        // Within the document's limit, but too deep for a batch export to hold.
        {deep_parameters_document(508), "Invalid action parameters: JSON text is nested deeper than 507 levels"},
        {deep_graph_document(510), "Invalid macro graph: JSON text is nested deeper than 509 levels"},
        {"", "Invalid JSON format: "},
        {R"({"actions": []})", "Missing or invalid 'name' field"},
        {R"({"name": 3, "actions": []})", "Missing or invalid 'name' field"},
        {R"(["name"])", "Missing or invalid 'name' field"},
        {R"({"name": "x"})", "Missing or invalid 'actions' field"},
        {R"({"name": "x", "actions": {}})", "Missing or invalid 'actions' field"},
        {R"({"name": "x", "actions": [{"type": "ok"}, {"type": 4}]})", "Missing action type"},
        {R"({"name": "x", "actions": [{"type": "ok"}, "left_click"]})", "Missing action type"},
    };
    auto macros_before = count_macros();
    auto actions_before = scalar("SELECT COUNT(*) FROM macro_actions");
    for (const auto& c : cases) {
        auto r = import_macro_from_json_with_pool(pool, c.document);
        // The cut to 80 characters keeps the 100000-level documents out of the failure output.
        ASSERT_FALSE(r) << c.document.substr(0, 80);
        std::string message = c.message;
        if (message.ends_with(": ")) {
            EXPECT_TRUE(r.error().starts_with(message)) << r.error();
            // Something must follow the prefix, so that the parser's own explanation is not lost.
            EXPECT_GT(r.error().size(), message.size());
        } else {
            EXPECT_EQ(r.error(), message) << c.document.substr(0, 80);
        }
    }
    // Counting once after the loop is enough, since a row left by any of the cases would still be
    // there.
    EXPECT_EQ(count_macros(), macros_before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM macro_actions"), actions_before);
}

TEST_F(ExportImportTest, BatchRoundTripAndAtomicFailure) {
    auto g = make_macro("m2", "Second");
    ASSERT_TRUE(macros::repository::save_macro_with_actions_with_pool(pool, g, {make_action("b0", "m2", 0)}));
    // m2 is asked for before m1, so the checks below show that the returned ids keep the
    // document's order.
    auto text = export_multiple_macros_to_json_with_pool(pool, {"m2", "m1"});
    ASSERT_TRUE(text);
    auto ids = import_multiple_macros_from_json_with_pool(pool, *text);
    ASSERT_TRUE(ids) << ids.error();
    ASSERT_EQ(ids->size(), 2u);
    EXPECT_EQ(load(pool, (*ids)[0]).macro_info.name, "Second");
    EXPECT_EQ(load(pool, (*ids)[1]).actions.size(), 2u);

    // The third element is invalid: its error is the answer and none of the batch is stored.
    auto before = count_macros();
    auto doc = json::parse(*text);
    doc["macros"].push_back(doc["macros"][0]);
    // The bad element is last, so two valid macros have already come before the error is met.
    doc["macros"][2]["actions"] = json::array({json{{"type", nullptr}}});
    auto failed = import_multiple_macros_from_json_with_pool(pool, doc.dump());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Missing action type");
    EXPECT_EQ(count_macros(), before);

    for (const char* bad : {R"({"macros": {}})", R"({"metadata": {}})", "[]"}) {
        auto r = import_multiple_macros_from_json_with_pool(pool, bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Missing or invalid 'macros' field in batch import");
    }
    // An empty batch succeeds with no ids, unlike a missing or mistyped `macros` member.
    auto empty = import_multiple_macros_from_json_with_pool(pool, R"({"macros": []})");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

// The deepest texts a macro may keep survive every way out and back in.
TEST_F(DbTest, DeepestStoredTextsRoundTrip) {
    auto m = make_macro("deep", "Deep");
    // Both limits leave room for the batch wrapping. Parameters sit inside five levels (document,
    // macros array, macro, actions array, action), and 5 + 507 = 512; a graph sits inside three,
    // and 3 + 509 = 512.
    m.graph_json = nested(macros::models::kMaxGraphDepth);
    auto a = make_action("d0", "deep", 0);
    a.parameters = nested(macros::models::kMaxParametersDepth);
    ASSERT_TRUE(macros::repository::save_macro_with_actions_with_pool(pool, m, {a}));

    auto single = export_macro_to_json_with_pool(pool, "deep");
    ASSERT_TRUE(single) << single.error();
    auto batch = export_multiple_macros_to_json_with_pool(pool, {"deep", "deep"});
    ASSERT_TRUE(batch) << batch.error();
    std::vector<std::string> ids;
    auto one = import_macro_from_json_with_pool(pool, *single);
    ASSERT_TRUE(one) << one.error();
    ids.push_back(*one);
    auto two = import_multiple_macros_from_json_with_pool(pool, *batch);
    ASSERT_TRUE(two) << two.error();
    ids.insert(ids.end(), two->begin(), two->end());
    ASSERT_EQ(ids.size(), 3u);
    for (const auto& id : ids) {
        auto back = load(pool, id);
        // The texts can be compared directly here: bare nested arrays have no keys to sort and no
        // spaces to lose.
        EXPECT_EQ(back.macro_info.graph_json, m.graph_json);
        ASSERT_EQ(back.actions.size(), 1u);
        EXPECT_EQ(back.actions[0].parameters, a.parameters);
    }

    // A batch document holding a deeper text is past the document's own limit.
    auto doc = json::parse(*batch);
    // One more array makes the parameters 508 deep and the document 513, so the error names the
    // limit of 512 and not the one for parameters.
    doc["macros"][1]["actions"][0]["parameters"] = json::array({doc["macros"][1]["actions"][0]["parameters"]});
    const auto before = count_macros();
    auto refused = import_multiple_macros_from_json_with_pool(pool, doc.dump());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Invalid JSON format: JSON text is nested deeper than 512 levels");
    EXPECT_EQ(count_macros(), before);
}

// Texts stored too deep (by an earlier release) are refused by an export, never crash it,
// and leave the library readable.
TEST_F(DbTest, ExportRefusesStoredTextsTooDeep) {
    struct Case {
        const char* id;
        std::optional<std::string> graph;
        std::string parameters;
        const char* error;
    };
    // p1 is a single level past the limit and p far past it, so both the exact boundary and the
    // danger of deep recursion are covered.
    const Case cases[] = {
        {"p", std::nullopt, nested(100000), "Invalid action parameters: JSON text is nested deeper than 507 levels"},
        {"p1", std::nullopt, nested(macros::models::kMaxParametersDepth + 1),
         "Invalid action parameters: JSON text is nested deeper than 507 levels"},
        {"g", R"({"nodes":[{"id":"a","p":)" + nested(100000) + "}]}", "{}",
         "Invalid macro graph: JSON text is nested deeper than 509 levels"},
    };
    for (const auto& c : cases) {
        auto m = make_macro(c.id);
        m.graph_json = c.graph;
        auto a = make_action(std::string(c.id) + "-a", c.id, 0);
        a.parameters = c.parameters;
        // The save itself sets no depth limit, which is how the test gets such texts into the
        // database.
        ASSERT_TRUE(macros::repository::save_macro_with_actions_with_pool(pool, m, {a}));
        auto single = export_macro_to_json_with_pool(pool, c.id);
        ASSERT_FALSE(single) << c.id;
        EXPECT_EQ(single.error(), c.error);
        auto batch = export_multiple_macros_to_json_with_pool(pool, {c.id});
        ASSERT_FALSE(batch) << c.id;
        EXPECT_EQ(batch.error(), c.error);
        // The refused export must leave the stored text as it was, and reading the macro must
        // still work.
        EXPECT_EQ(load(pool, c.id).actions.at(0).parameters, c.parameters);
    }
    auto all = macros::repository::get_all_macros_with_pool(pool);
    ASSERT_TRUE(all) << all.error();
    // One macro for each case: listing them all must not stumble over the deep texts.
    EXPECT_EQ(all->size(), 3u);
}
