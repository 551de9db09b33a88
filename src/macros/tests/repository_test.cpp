/*
 * Runs the macro repository functions against the database behind the fixture's pool and checks
 * what they store, return and refuse. Most tests build records with the make_macro and make_action
 * helpers, save them, then read them back through load or count rows with the fixture's queries.
 * Comparing whole records catches a column that is lost or changed without being named in a test.
 * Failure cases check both the returned error and that the earlier rows are still there. Each test
 * relies only on rows it has inserted itself.
 */
#include <gtest/gtest.h>

#include <regex>

#include "macros/repository.hpp"
#include "storage/util.hpp"
#include "test_db.hpp"

using namespace velto;
using namespace velto::macros::repository;
using velto::macros::test::DbTest;
using velto::macros::test::make_action;
using velto::macros::test::make_macro;

namespace {

// Turns a failed read into an exception carrying the repository's error text, so a test stops
// there instead of dereferencing an empty result. Tests that expect the read to fail call
// get_macro_with_actions_with_pool themselves.
MacroWithActions load(const storage::PoolHandle& pool, const std::string& id) {
    auto r = get_macro_with_actions_with_pool(pool, id);
    if (!r) throw std::runtime_error(r.error());
    return *r;
}

// Accepts lowercase hex only. The third group must start with 4, the version, and the fourth with
// 8, 9, a or b, the variant. regex_match needs the whole string to fit, so extra text around an id
// fails too.
bool is_uuid_v4(const std::string& s) {
    static const std::regex re("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(s, re);
}

}  // namespace

using RepositoryTest = DbTest;

TEST_F(RepositoryTest, CreateReadUpdateDelete) {
    auto m = make_macro("m1");
    m.shortcut = "Ctrl+1";
    m.graph_json = R"({"nodes":[]})";
    ASSERT_EQ(create_macro_with_pool(pool, m), "m1");
    EXPECT_EQ(load(pool, "m1").macro_info, m);

    // A second create with the same id is refused and changes nothing.
    auto clash = make_macro("m1", "Other");
    EXPECT_FALSE(create_macro_with_pool(pool, clash));
    EXPECT_EQ(load(pool, "m1").macro_info.name, "Macro");

    // The optional fields are emptied on purpose: an update has to write NULL for them, not skip
    // them and leave the old graph and shortcut in place.
    auto changed = m;
    changed.name = "Renamed";
    changed.created_at = 1;  // never written by an update
    changed.graph_json.reset();
    changed.shortcut.reset();
    changed.is_favorite = true;
    ASSERT_TRUE(update_macro_with_pool(pool, changed));
    auto after = load(pool, "m1").macro_info;
    EXPECT_EQ(after.name, "Renamed");
    // 500 is the creation time the row got from make_macro. The 1 in the updated record must not
    // reach the table.
    EXPECT_EQ(after.created_at, 500);
    EXPECT_FALSE(after.graph_json);
    EXPECT_FALSE(after.shortcut);
    EXPECT_TRUE(after.is_favorite);

    // Unknown ids: success, nothing added or removed.
    EXPECT_TRUE(update_macro_with_pool(pool, make_macro("nobody")));
    EXPECT_TRUE(delete_macro_with_pool(pool, "nobody"));
    EXPECT_EQ(count_macros(), 1);

    ASSERT_TRUE(delete_macro_with_pool(pool, "m1"));
    // Reading a missing macro is an error, unlike updating or deleting one, which succeeds without
    // effect.
    auto gone = get_macro_with_actions_with_pool(pool, "m1");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "Macro not found");
}

TEST_F(RepositoryTest, DeleteRemovesTheActionRows) {
    ASSERT_TRUE(
        save_macro_with_actions_with_pool(pool, make_macro("m1"), {make_action("a1", "m1", 0), make_action("a2", "m1", 1)}));
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, make_macro("m2"), {make_action("b1", "m2", 0)}));
    ASSERT_TRUE(delete_macro_with_pool(pool, "m1"));
    // The delete must be limited to the given macro: both rows of m1 go and the one row of m2
    // stays.
    EXPECT_EQ(count_actions("m1"), 0);
    EXPECT_EQ(count_actions("m2"), 1);
    // Deleting the row directly relies on the cascade of the connection's foreign keys.
    ASSERT_TRUE(pool->execute("DELETE FROM macros WHERE id = ?", {"m2"}));
    // Counts the whole table. The rows of m1 went earlier, so 0 means that the row of m2 followed
    // its macro.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM macro_actions"), 0);
}

TEST_F(RepositoryTest, LoadOrdersActionsAndCountsThem) {
    auto m = make_macro("m1");
    ASSERT_TRUE(create_macro_with_pool(pool, m));
    // The rows go in with positions 2, 0, 1. Getting a, b, c back shows that the load sorts by
    // position and not by insertion order.
    ASSERT_TRUE(save_macro_actions_with_pool(
        pool, "m1", {make_action("c", "m1", 2), make_action("a", "m1", 0), make_action("b", "m1", 1)}));
    auto loaded = load(pool, "m1");
    ASSERT_EQ(loaded.actions.size(), 3u);
    EXPECT_EQ(loaded.actions[0].id, "a");
    EXPECT_EQ(loaded.actions[1].id, "b");
    EXPECT_EQ(loaded.actions[2].id, "c");
    // This macro has no graph, so the count comes from its three action rows.
    EXPECT_EQ(loaded.macro_info.actions_count, 3);
    EXPECT_EQ(loaded.actions[0], make_action("a", "m1", 0));
}

// Neither macro here has action rows, so a count above zero can only come from graph_json.
TEST_F(RepositoryTest, GraphMacroCountsItsNodes) {
    auto m = make_macro("g");
    m.graph_json = R"({"nodes":[{"id":"start"},{"id":"a"},{"id":"b"}],"edges":[]})";
    ASSERT_TRUE(create_macro_with_pool(pool, m));
    // The graph holds three nodes, start, a and b, and the expected count is 2, so it is not the
    // plain length of the node list.
    EXPECT_EQ(load(pool, "g").macro_info.actions_count, 2);
    ASSERT_TRUE(create_macro_with_pool(pool, make_macro("plain")));
    EXPECT_EQ(load(pool, "plain").macro_info.actions_count, 0);

    // The list and the single load must agree on the count: 2 for the graph macro, 0 for the plain
    // one.
    auto all = get_all_macros_with_pool(pool);
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all->size(), 2u);
    for (const auto& x : *all) EXPECT_EQ(x.actions_count, x.id == "g" ? 2 : 0);
}

TEST_F(RepositoryTest, GetAllNewestFirstWithCounts) {
    // An empty table gives an empty list, not an error.
    EXPECT_TRUE(get_all_macros_with_pool(pool)->empty());
    // The times are 100, 300 and 200 in insertion order. The expected new, mid, old therefore
    // matches neither the insertion order nor its reverse, and only sorting by time gives it.
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, make_macro("old", "Old", 100), {make_action("o1", "old", 0)}));
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, make_macro("new", "New", 300),
                                                  {make_action("n1", "new", 0), make_action("n2", "new", 1)}));
    ASSERT_TRUE(create_macro_with_pool(pool, make_macro("mid", "Mid", 200)));
    auto all = get_all_macros_with_pool(pool);
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].id, "new");
    EXPECT_EQ((*all)[0].actions_count, 2);
    EXPECT_EQ((*all)[1].id, "mid");
    EXPECT_EQ((*all)[1].actions_count, 0);
    EXPECT_EQ((*all)[2].id, "old");
    EXPECT_EQ((*all)[2].actions_count, 1);
}

TEST_F(RepositoryTest, RowsWrittenByOthersReadLeniently) {
    // Values of other kinds in the lenient columns, as earlier releases could leave them
    // (blobs, since the columns' affinities convert numbers and numeric texts).
    ASSERT_TRUE(pool->execute(
        "INSERT INTO macros (id, name, created_at, updated_at, is_favorite, is_enabled, version, tags, execution_count, "
        "icon_name, icon_color, execution_mode, graph_json) VALUES ('x', 'X', 1, 2, 0, 'false', 1, '', '42', 'i', 'c', X'01', ?)",
        {storage::Blob{1, 2, 3}}));
    // The text 'left' cannot become a number, so it stays text in position_x and has to be read as
    // no position.
    ASSERT_TRUE(pool->execute(
        "INSERT INTO macro_actions (id, macro_id, action_type, parameters, position, position_x, position_y, is_enabled, "
        "created_at, updated_at) VALUES ('xa', 'x', 't', '{}', 0, 'left', NULL, 0, 1, 1)"));
    auto loaded = load(pool, "x");
    // The text 'false' is not interpreted: a value of the wrong kind reads as enabled. In the same
    // way the blob in execution_mode gives "debounce" and the blob in graph_json gives no graph.
    // The action's is_enabled is a real 0 and does read as false.
    EXPECT_TRUE(loaded.macro_info.is_enabled);
    EXPECT_EQ(loaded.macro_info.execution_count, 42);
    EXPECT_EQ(loaded.macro_info.execution_mode, "debounce");
    EXPECT_FALSE(loaded.macro_info.graph_json);
    ASSERT_EQ(loaded.actions.size(), 1u);
    EXPECT_FALSE(loaded.actions[0].position_x);
    EXPECT_FALSE(loaded.actions[0].is_enabled);

    // '12abc' has a numeric start but is no number, so the column keeps it as text. It must read
    // as 0, not as 12.
    ASSERT_TRUE(pool->execute("UPDATE macros SET execution_count = '12abc', execution_mode = NULL WHERE id = 'x'"));
    // Guards the premise of the next checks: had the column converted the value, they would no
    // longer test a text. The table has one row, so no WHERE is needed.
    EXPECT_EQ(scalar("SELECT typeof(execution_count) = 'text' FROM macros"), 1);
    auto all = get_all_macros_with_pool(pool);
    ASSERT_TRUE(all) << all.error();
    EXPECT_EQ((*all)[0].execution_count, 0);
    EXPECT_EQ((*all)[0].execution_mode, "debounce");

    // A strictly read column of another kind is a clear failure, not a crash.
    ASSERT_TRUE(pool->execute("UPDATE macros SET name = X'05' WHERE id = 'x'"));
    // The message must name the offending column; the rest of its wording is left open here.
    auto bad = get_macro_with_actions_with_pool(pool, "x");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("name"), std::string::npos);
}

TEST_F(RepositoryTest, SaveWithActionsReplacesEverything) {
    auto m = make_macro("m1");
    m.execution_count = 9;
    m.shortcut = "Ctrl+S";
    ASSERT_EQ(save_macro_with_actions_with_pool(
                  pool, m, {make_action("a1", "m1", 0), make_action("a2", "m1", 1), make_action("a3", "m1", 2)}),
              "m1");

    // The second save takes every stored column from the record sent.
    auto second = make_macro("m1", "Second");
    second.created_at = 42;
    // Three rows are replaced by one. The execution count of 9 and the shortcut also go, because
    // the second record does not carry them.
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, second, {make_action("z", "m1", 0)}));
    auto loaded = load(pool, "m1");
    EXPECT_EQ(loaded.macro_info.name, "Second");
    EXPECT_EQ(loaded.macro_info.created_at, 42);
    EXPECT_EQ(loaded.macro_info.execution_count, 0);
    EXPECT_FALSE(loaded.macro_info.shortcut);
    ASSERT_EQ(loaded.actions.size(), 1u);
    EXPECT_EQ(loaded.actions[0].id, "z");

    // The same save twice gives the same rows.
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, second, {make_action("z", "m1", 0)}));
    // z is already stored when it is sent again, so the old rows must be gone before the new ones
    // are inserted, or the unique id would clash.
    EXPECT_EQ(load(pool, "m1"), loaded);

    // An empty list means that the macro has no actions, not that the stored ones should be kept.
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, second, {}));
    EXPECT_EQ(count_actions("m1"), 0);
}

TEST_F(RepositoryTest, FailingSaveLeavesThePreviousVersion) {
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, make_macro("m1", "First"),
                                                  {make_action("a1", "m1", 0), make_action("a2", "m1", 1)}));
    auto before = load(pool, "m1");
    // The third action repeats the first one's id.
    auto r = save_macro_with_actions_with_pool(
        pool, make_macro("m1", "Second"),
        {make_action("n1", "m1", 0), make_action("n2", "m1", 1), make_action("n1", "m1", 2)});
    ASSERT_FALSE(r);
    // The database's own constraint message has to reach the caller.
    EXPECT_NE(r.error().find("UNIQUE"), std::string::npos) << r.error();
    // The comparison covers macro and actions: the name is still First, and a1 and a2 are back,
    // with no trace of n1 or n2.
    EXPECT_EQ(load(pool, "m1"), before);

    // An action id already used by another macro fails the same way.
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, make_macro("m2"), {make_action("b1", "m2", 0)}));
    // Action ids are unique over the whole table, not per macro. b1 belongs to m2, so m1 can
    // neither take it over nor share it.
    EXPECT_FALSE(save_macro_with_actions_with_pool(pool, make_macro("m1", "Third"), {make_action("b1", "m1", 0)}));
    EXPECT_EQ(load(pool, "m1"), before);
    EXPECT_EQ(count_actions("m2"), 1);
}

TEST_F(RepositoryTest, SavedRowsAlwaysBelongToTheSavedMacro) {
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, make_macro("other"), {make_action("o1", "other", 0)}));
    // Rows that name another macro, or none that exists, are stored under the one saved.
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, make_macro("m1"),
                                                  {make_action("a1", "other", 0), make_action("a2", "ghost", 1)}));
    // If the macro_id of each record were used, a1 would raise the count of other to 2, and a2
    // would break the foreign key because ghost has no macro row.
    EXPECT_EQ(count_actions("m1"), 2);
    EXPECT_EQ(count_actions("other"), 1);
    auto loaded = load(pool, "m1");
    for (const auto& a : loaded.actions) EXPECT_EQ(a.macro_id, "m1");

    // The same rule holds when only the actions are saved: a3 replaces a1 and a2 under m1, and
    // other keeps its single row.
    ASSERT_TRUE(save_macro_actions_with_pool(pool, "m1", {make_action("a3", "other", 0)}));
    EXPECT_EQ(count_actions("m1"), 1);
    EXPECT_EQ(count_actions("other"), 1);
}

TEST_F(RepositoryTest, SaveActionsKeepsTheMacroRow) {
    ASSERT_TRUE(
        save_macro_with_actions_with_pool(pool, make_macro("m1"), {make_action("a1", "m1", 0), make_action("a2", "m1", 1)}));
    auto before = load(pool, "m1").macro_info;

    ASSERT_TRUE(save_macro_actions_with_pool(pool, "m1", {}));
    EXPECT_EQ(count_actions("m1"), 0);
    auto after = load(pool, "m1").macro_info;
    // Saving actions alone does not touch the macro's time stamp; a caller who wants it moved has
    // to update the macro as well.
    EXPECT_EQ(after.updated_at, before.updated_at);

    ASSERT_TRUE(save_macro_actions_with_pool(pool, "m1", {make_action("x1", "m1", 0), make_action("x2", "m1", 1)}));
    // A repeated id fails the whole save: the former rows stay.
    auto r = save_macro_actions_with_pool(pool, "m1", {make_action("y1", "m1", 0), make_action("y1", "m1", 1)});
    ASSERT_FALSE(r);
    auto loaded = load(pool, "m1");
    // Both x1 and x2 must survive: neither the removal of the old rows nor the insertion of the
    // first y1 may remain after the failure.
    ASSERT_EQ(loaded.actions.size(), 2u);
    EXPECT_EQ(loaded.actions[0].id, "x1");

    // Rows of a macro that does not exist fail on the foreign key and store nothing.
    EXPECT_FALSE(save_macro_actions_with_pool(pool, "ghost", {make_action("g1", "ghost", 0)}));
    EXPECT_EQ(count_actions("ghost"), 0);
}

// The source gets telling values in its fields, so that a value carried over can be told from one
// that was reset. A field added to the macro needs a value here and a check below.
TEST_F(RepositoryTest, Duplicate) {
    auto source = make_macro("src", "Source");
    source.is_favorite = true;
    source.shortcut = "Ctrl+D";
    source.last_opened = 777;
    source.execution_count = 12;
    source.is_enabled = false;
    source.folder_id = "folder";
    source.version = 3;
    source.execution_mode = "instant";
    source.graph_json = R"({"nodes":[]})";
    source.icon_name = "star";
    source.icon_color = "#3b82f6";
    auto a0 = make_action("s0", "src", 0);
    a0.position_x = 12.5;
    a0.is_enabled = false;
    ASSERT_TRUE(save_macro_with_actions_with_pool(pool, source, {a0, make_action("s1", "src", 1, "key_press")}));

    // Taken before the call as a lower bound for the copy's time stamps. The check allows equality
    // because both readings can fall in the same millisecond.
    std::int64_t before = storage::now_ms();
    // The name has a space and a tab in front and an ideographic space, U+3000, behind. Trimming
    // must handle Unicode spaces as well as ASCII ones.
    auto id = duplicate_macro_with_pool(pool, "src", " \t Copy of Source\u3000 ");
    ASSERT_TRUE(id) << id.error();
    EXPECT_TRUE(is_uuid_v4(*id)) << *id;
    auto copy = load(pool, *id);
    const auto& c = copy.macro_info;
    EXPECT_EQ(c.name, "Copy of Source");
    // These four belong to the use of the source and start afresh in the copy: no favourite mark,
    // no shortcut, never opened, run zero times.
    EXPECT_FALSE(c.is_favorite);
    EXPECT_FALSE(c.shortcut);
    EXPECT_FALSE(c.last_opened);
    EXPECT_EQ(c.execution_count, 0);
    EXPECT_GE(c.created_at, before);
    EXPECT_EQ(c.updated_at, c.created_at);
    EXPECT_EQ(c.icon_name, "star");
    EXPECT_EQ(c.icon_color, "#3b82f6");
    EXPECT_EQ(c.tags, "tag");
    EXPECT_EQ(c.version, 3);
    EXPECT_EQ(c.folder_id, "folder");
    EXPECT_EQ(c.execution_mode, "instant");
    // Being disabled is carried over, unlike the favourite mark: a copy of a disabled macro is
    // disabled too.
    EXPECT_FALSE(c.is_enabled);
    EXPECT_EQ(c.graph_json, source.graph_json);

    ASSERT_EQ(copy.actions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& a = copy.actions[i];
        // The actions need new ids, since s0 and s1 stay in use by the source and ids are unique
        // over the table.
        EXPECT_TRUE(is_uuid_v4(a.id));
        EXPECT_EQ(a.macro_id, *id);
        EXPECT_EQ(a.position, static_cast<std::int64_t>(i));
        EXPECT_EQ(a.parameters, a0.parameters);
        // Macro and actions of a copy share one time stamp, so the clock value must be taken once
        // and reused.
        EXPECT_EQ(a.created_at, c.created_at);
        EXPECT_EQ(a.updated_at, c.created_at);
    }
    EXPECT_EQ(copy.actions[0].position_x, 12.5);
    EXPECT_FALSE(copy.actions[0].is_enabled);
    EXPECT_EQ(copy.actions[1].action_type, "key_press");
    // The source keeps its own two rows; they are copied, not moved.
    EXPECT_EQ(count_actions("src"), 2);
}

TEST_F(RepositoryTest, DuplicateFailures) {
    ASSERT_TRUE(create_macro_with_pool(pool, make_macro("src")));
    // Tab, spaces and a no-break space, U+00A0, all trim away, which leaves an empty name.
    auto blank = duplicate_macro_with_pool(pool, "src", " \t\u00a0 ");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), "Duplicate macro name cannot be empty");
    auto missing = duplicate_macro_with_pool(pool, "nobody", "Copy");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Macro not found");
    // Neither failed call may leave a row behind, so only src is counted.
    EXPECT_EQ(count_macros(), 1);

    // A source without actions gives a copy without actions.
    auto id = duplicate_macro_with_pool(pool, "src", "Copy");
    ASSERT_TRUE(id);
    EXPECT_EQ(count_actions(*id), 0);
}

TEST_F(RepositoryTest, IconAndShortcut) {
    auto m = make_macro("m1");
    m.shortcut = "Ctrl+A";
    m.execution_mode = "instant";
    ASSERT_TRUE(create_macro_with_pool(pool, m));

    std::int64_t before = storage::now_ms();
    ASSERT_TRUE(update_macro_icon_with_pool(pool, "m1", "rocket", "red"));
    auto after_icon = load(pool, "m1").macro_info;
    EXPECT_EQ(after_icon.icon_name, "rocket");
    EXPECT_EQ(after_icon.icon_color, "red");
    EXPECT_GE(after_icon.updated_at, before);
    // The expected record is the original with three fields replaced. The time is taken from the
    // result because the exact clock value is unknown; comparing everything else shows that
    // shortcut and execution mode were left alone.
    auto expected = m;
    expected.icon_name = "rocket";
    expected.icon_color = "red";
    expected.updated_at = after_icon.updated_at;
    EXPECT_EQ(after_icon, expected);

    ASSERT_TRUE(update_macro_shortcut_with_pool(pool, {"m1", "Alt+F4", "instant"}));
    EXPECT_EQ(load(pool, "m1").macro_info.shortcut, "Alt+F4");
    // Absent values are written, not skipped: no shortcut clears the stored one, and no mode gives
    // "debounce" although "instant" was stored.
    ASSERT_TRUE(update_macro_shortcut_with_pool(pool, {"m1", std::nullopt, std::nullopt}));
    auto cleared = load(pool, "m1").macro_info;
    EXPECT_FALSE(cleared.shortcut);
    EXPECT_EQ(cleared.execution_mode, "debounce");
    EXPECT_GE(cleared.updated_at, before);

    // Both updates accept an unknown id, as the full update does, and must not create a row for
    // it.
    EXPECT_TRUE(update_macro_icon_with_pool(pool, "nobody", "x", "y"));
    EXPECT_TRUE(update_macro_shortcut_with_pool(pool, {"nobody", "x", std::nullopt}));
    EXPECT_EQ(count_macros(), 1);
}
