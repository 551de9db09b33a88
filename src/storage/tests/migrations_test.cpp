/*
 * Checks two SHA-384 implementations against known digests, uses that hash to pin the SQL text of
 * the released migrations, and then drives the migration runner over real SQLite files. The runner
 * tests share a fixture that opens an unmigrated file, so a test picks its own starting point by
 * running a prefix of migrations() and planting rows or columns by hand. It then runs the full
 * list and reads the outcome back through the schema tables, the ledger table and the data rows.
 * Hashing and ledger belong together: the ledger keeps a 48-byte checksum for a migration, and a
 * stored value that no longer matches makes the runner refuse the file.
 */
#include "storage/migrations.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "storage/sha384.hpp"
#include "temp_dir.hpp"

namespace velto::storage {
namespace {

// Writes two lowercase digits per byte, high half first, so byte 0x38 gives h[3] and h[8], "38". A
// 48-byte digest becomes 96 characters, the form used for the expected strings in these tests.
std::string hex(const Sha384Digest& d) {
    static const char* h = "0123456789abcdef";
    std::string s;
    for (auto b : d) {
        s.push_back(h[b >> 4]);
        s.push_back(h[b & 15]);
    }
    return s;
}

// FIPS 180-4 known answers, including the message whose padding needs a second block.
TEST(Sha384, KnownAnswers) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // The 112-byte message is the one that spills over: the 0x80 marker and the 16-byte length
    // bring it to 129 bytes, one more than the 128-byte block of SHA-384. The empty string covers
    // a block made of padding alone, and the million letters cover a long run of full blocks.
    const Case cases[] = {
        {"", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {"abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
        {std::string(1000000, 'a'),
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
    };
    for (const auto& c : cases) {
        // A failure prints the input's length rather than the input, which may be a million
        // characters long.
        EXPECT_EQ(hex(sha384_portable(c.input)), c.digest) << c.input.size();
        EXPECT_EQ(hex(sha384(c.input)), c.digest) << c.input.size();
    }
    // Every length around the block boundary agrees between the two implementations.
    for (std::size_t n = 100; n < 260; ++n) EXPECT_EQ(sha384(std::string(n, 'x')), sha384_portable(std::string(n, 'x')));
}

// Released texts are frozen: an edit, even of whitespace, would refuse every existing file.
// A schema change is a new migration at the end, with its digest added here.
TEST(Migrations, ReleasedTextsAreUnchanged) {
    // Each pair is a version and the digest of that migration's SQL. The order counts, because the
    // loop below matches entries to migrations() by position. Versions rise but need not be
    // consecutive: 20261005 is absent, and the tampering test relies on that gap.
    const std::pair<std::int64_t, const char*> released[] = {
        {20250114, "316095981afa76a13b9588946a8cf32baaabec843656fef848b977f23c9dc713c0bbd3252c1163ce00313337894f81ce"},
        {20250115, "5eec5c8491fc994986b44b20722dd5e893a9da8a7e83f5ecb0c9b7b6a95a555449fa6ca61a83d14ed694197228aeac60"},
        {20250120, "a1821a17b5b725bf2a7f0405c6108eb027a0f0ce82df0ae9b961192e965c6843e587d3ebf458d11d5d503ce2521ce2a0"},
        {20250121, "2fb15dc81be912c4e2f6b22d3bcb41e1ea48cf0f522c88ad3b607fcda04a92dc82edb3d180648c8e6326ccba18adaae6"},
        {20250122, "780b0515d5c40678191d4f57a1fcec3b9d92f8375e81e3c3fe4df22b92f7b4d47b869af474690220ff910b03dcbb08f6"},
        {20250123, "12ecb71528b9bdb1fee6b1814a6c6310867af7d45e7c964bbd58457153d8985b20a7bb73b8e453e63827621a7977f0b1"},
        {20250124, "01eb1f74acc2abcc62b47bb61c8c0e2f6f480bdfc71f8b068912bf0a004adc1a3bb263e34ed01503edec9318f128f04d"},
        {20250125, "e2818fc613ef3ec1d4290b9c8f5c57250e1c0291cfdb1c8d5f712dd4b2458dab16d355ea62778d5702b1786633489986"},
        {20260924, "16058b41eccc41a152cbd9dbb6f438725e55be40dec4e92db4a83aa3bb36cd4a3c3d0f218b21d6b26c791b4f838c6d39"},
        {20260925, "15edaac9677789805c0727708d7fc55f15b3c34a8566389737adc8bbd654b32757dc0c4b49ce52abf426e4d245449e3e"},
        {20260926, "ef72bce66d9960770780b9a29ed4a79be0e12b83a9552009de99c154d7643087614d826f703d9acd7eb5d89832b35f27"},
        {20260927, "27a5aa9f6c237e70229ade0083a05fa4f15496bc9c4076a5b6dcab64c741c2c5339f5a45e0100e6a79e87540ce0383b7"},
        {20260928, "b6b1977628591cec9e30f02c9c0e7d474b87bc85f03682be7bc15875d955982b142193fabd0638d86a7113c03bbcd4bf"},
        {20260929, "bef8f2e0c600b6f36e30652d60961a9e0e08d1904a07a8ccbcbb93d92e897d22448e5b0ca71c8b283d5a5534c0c072de"},
        {20260930, "81e75e64c6e5bed3e8cf2f7414153bf8c9efefc754f23139313b284714777abfea1465cb2467b07dffcecd96f15de47e"},
        {20261001, "f438e2629a66678500855ab4d320e47495f39776485687645306f54285f7dec5f2fb488952ce52853a86a289afe15ea3"},
        {20261002, "4b4a35bf5a08c0284bfc7bd6b5007a33ac34d37e1f8587807879968c71be1b435a4544374514e117b687d7af11e3a970"},
        {20261003, "5ef7f2a7c5b90a53e66ceda0222bee2fee0645323493b90377ae1124db82fd1f0892f602c3ccde72357314c0cc484e62"},
        {20261004, "61bbbd1ff390b8047d2ae8eca7163a326db6bb2108d2ec43447630c6305a2d46dcb48d94b4133707f69d3485385caa25"},
        {20261006, "eab7dca2cd829f81b159859704566a381d9196fef48bb946607fabb5c92ef620e2f32ffdd2265dc061ce71ed14a00306"},
    };
    // This has to stop the test on a mismatch, since the loop indexes migrations() up to the
    // length of the released list and would run past the end of a shorter one.
    ASSERT_EQ(migrations().size(), std::size(released));
    for (std::size_t i = 0; i < std::size(released); ++i) {
        EXPECT_EQ(migrations()[i].version, released[i].first);
        EXPECT_EQ(hex(sha384(migrations()[i].sql)), released[i].second) << migrations()[i].version;
    }
}

// Returns a set, so the order in which SQLite lists its tables does not matter to the comparison.
// SQLite's own bookkeeping tables are included when they appear in sqlite_master.
std::set<std::string> tables(Connection& c) {
    std::set<std::string> out;
    auto rows = c.query("SELECT name FROM sqlite_master WHERE type = 'table'");
    for (const auto& r : *rows) out.insert(*r.text("name"));
    return out;
}

// Lists the column names in the order the table holds them, because cid is the column's position.
// The order is part of what the callers check, and a table that does not exist gives an empty
// list.
std::vector<std::string> columns(Connection& c, const std::string& table) {
    std::vector<std::string> out;
    auto s = c.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    s->bind_all({table});
    auto rows = s->all();
    for (const auto& r : *rows) out.push_back(*r.text("name"));
    return out;
}

// Gives each test its own directory and database file. The pool is declared after the directory,
// so it is destroyed first, while the directory object is still alive. No migration runs here,
// which leaves the starting schema to the test.
struct Fixture : ::testing::Test {
    test::TempDir dir;
    PoolHandle pool;
    void SetUp() override {
        auto p = Pool::open(dir / "velto.db");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use the
        // pool without checking it.
        ASSERT_TRUE(p) << p.error();
        pool = *p;
    }
    // Moves the connection out of the temporary result, so the caller holds it for as long as the
    // returned object lives.
    PooledConnection conn() { return std::move(*pool->acquire()); }
};

TEST_F(Fixture, EmptyFileGetsTheWholeSchema) {
    ASSERT_TRUE(run_migrations(*pool));
    auto c = conn();
    // The whole set is compared, so a helper table left behind by a migration would fail the test
    // just as a lost table would. SQLite creates sqlite_sequence itself once a table uses
    // AUTOINCREMENT.
    EXPECT_EQ(tables(*c), (std::set<std::string>{"scheduled_tasks", "execution_history", "app_settings", "macros",
                                                 "macro_actions", "macro_folders", "global_variables", "execution_steps",
                                                 std::string(kLedgerTable), "sqlite_sequence"}));
    EXPECT_EQ(columns(*c, "macros"),
              (std::vector<std::string>{"id", "name", "created_at", "updated_at", "last_opened", "is_favorite", "folder_id",
                                        "version", "tags", "execution_count", "icon_name", "icon_color", "shortcut",
                                        "is_enabled", "execution_mode", "graph_json"}));
    EXPECT_EQ(
        columns(*c, "macro_actions"),
        (std::vector<std::string>{"id", "macro_id", "action_type", "category", "parameters", "description", "repeat_count",
                                  "position", "created_at", "updated_at", "position_x", "position_y", "is_enabled"}));
    EXPECT_EQ(columns(*c, "execution_history"),
              (std::vector<std::string>{"id", "task_id", "task_name", "macro_file_path", "macro_name", "timestamp",
                                        "success", "execution_count", "error_message", "failed_action_id",
                                        "failed_action_index", "error_category", "successful_action_count"}));
    // Only the number of columns is pinned for this table, so a renamed or reordered column would
    // not show up here.
    EXPECT_EQ(columns(*c, "scheduled_tasks").size(), 25u);

    // Sorting by version lines the rows up with migrations(), which ReleasedTextsAreUnchanged pins
    // in ascending order; row i must therefore describe migration i.
    auto ledger = c->query(std::string("SELECT * FROM ") + std::string(kLedgerTable) + " ORDER BY version");
    ASSERT_EQ(ledger->size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        const auto& r = (*ledger)[i];
        EXPECT_EQ(*r.int64("version"), migrations()[i].version);
        EXPECT_EQ(*r.text("description"), migrations()[i].description);
        EXPECT_TRUE(*r.boolean("success"));
        EXPECT_EQ(r.blob("checksum")->size(), 48u);
        EXPECT_GE(*r.int64("execution_time"), 0);
    }
    // Sorting by id shows the settings in the order they were inserted. The modulo check at the
    // end requires the seeded time to be a whole second expressed in milliseconds, such as 5000
    // but not 5003.
    auto settings = c->query("SELECT key, value, created_at FROM app_settings ORDER BY id");
    ASSERT_EQ(settings->size(), 7u);
    EXPECT_EQ(*(*settings)[0].text("key"), "autoSave.mode");
    EXPECT_EQ(*(*settings)[6].text("value"), "ease-out");
    EXPECT_EQ(*(*settings)[0].int64("created_at") % 1000, 0);
}

// Compares the recorded execution times before and after, since a migration that ran again would
// be likely to leave a different ledger. The theme is changed in between to show that a second run
// leaves a user's value alone instead of putting the seeded one back.
TEST_F(Fixture, SecondRunAppliesNothing) {
    ASSERT_TRUE(run_migrations(*pool));
    auto c = conn();
    auto before = c->query(std::string("SELECT version, installed_on, execution_time FROM ") + std::string(kLedgerTable));
    ASSERT_TRUE(c->execute("UPDATE app_settings SET value = 'light' WHERE key = 'theme'"));
    ASSERT_TRUE(run_migrations(*c, migrations()));
    auto after = c->query(std::string("SELECT version, installed_on, execution_time FROM ") + std::string(kLedgerTable));
    ASSERT_EQ(after->size(), before->size());
    for (std::size_t i = 0; i < after->size(); ++i)
        EXPECT_EQ(*(*after)[i].int64("execution_time"), *(*before)[i].int64("execution_time"));
    EXPECT_EQ(*(*c->query_one("SELECT value FROM app_settings WHERE key = 'theme'"))->text("value"), "light");
}

// Damages the ledger in three ways and expects the runner to refuse with an exact message for
// each: a recorded version it does not know, a checksum that differs, and a row marked as not
// successful.
TEST_F(Fixture, LedgerTamperingRefusesTheFile) {
    ASSERT_TRUE(run_migrations(*pool));
    const std::string ledger(kLedgerTable);
    struct Case {
        std::string tamper;
        std::string undo;
        std::string message;
    };
    // Version 20261005 falls in the gap between 20261004 and 20261006, so it matches no migration.
    // The checksum x'00' is a single byte and cannot equal a 48-byte digest. The last case marks
    // two rows as failed, and the message must name the lower version, 20250124.
    const Case cases[] = {
        {"INSERT INTO " + ledger +
             " (version, description, success, checksum, execution_time) VALUES (20261005, 'x', TRUE, x'00', 1)",
         "DELETE FROM " + ledger + " WHERE version = 20261005",
         "migration 20261005 was previously applied but is missing in the resolved migrations"},
        {"UPDATE " + ledger + " SET checksum = x'00' WHERE version = 20250122", "",
         "migration 20250122 was previously applied but has been modified"},
        {"UPDATE " + ledger + " SET success = FALSE WHERE version IN (20250124, 20261001)", "",
         "migration 20250124 is partially applied; fix and remove row from `" + ledger + "` table"},
    };
    for (const auto& c : cases) {
        // Each case works on a fresh file of its own, so the damage done by one cannot decide the
        // message of the next.
        test::TempDir d;
        auto p = Pool::open(d / "velto.db");
        ASSERT_TRUE(run_migrations(**p));
        ASSERT_TRUE((*p)->execute(c.tamper));
        auto r = run_migrations(**p);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.message);
        // The same text on every later attempt.
        EXPECT_EQ(run_migrations(**p).error(), c.message);
    }
}

TEST_F(Fixture, FailingMigrationRollsBackWholeAndKeepsEarlierOnes) {
    // A file whose macros table already has is_enabled before migration 8 runs.
    auto c = conn();
    // The first seven migrations end at version 20250124, which makes 20250125 the next one to
    // run.
    ASSERT_TRUE(run_migrations(*c, migrations().subspan(0, 7)));
    ASSERT_TRUE(c->execute_batch("ALTER TABLE macros ADD COLUMN is_enabled BOOLEAN"));
    auto r = run_migrations(*c, migrations());
    ASSERT_FALSE(r);
    // The text joins the version being executed with SQLite's own message, so the reader learns
    // both where the run stopped and why. The count of 7 below also shows that nothing after the
    // failing migration was recorded.
    EXPECT_EQ(r.error(), "while executing migration 20250125: duplicate column name: is_enabled");
    // Nothing of migration 8 stays: no ledger row, no execution_mode column.
    EXPECT_EQ(*(*c->query_one("SELECT COUNT(*) FROM " + std::string(kLedgerTable)))->int64(0), 7);
    auto cols = columns(*c, "macros");
    EXPECT_EQ(std::count(cols.begin(), cols.end(), "execution_mode"), 0);
}

// Removes the ledger row of 20261001 while higher versions such as 20261006 stay recorded. A
// runner that looked only at the highest recorded version would skip the gap; this one has to look
// up each migration. Dropping the table as well means its return proves that the SQL ran, not just
// that the ledger was filled in.
TEST_F(Fixture, MissingMigrationIsAppliedEvenBelowRecordedOnes) {
    auto c = conn();
    ASSERT_TRUE(run_migrations(*c, migrations()));
    ASSERT_TRUE(c->execute_batch("DROP TABLE global_variables; DELETE FROM " + std::string(kLedgerTable) +
                                 " WHERE version = 20261001"));
    ASSERT_TRUE(run_migrations(*c, migrations()));
    EXPECT_TRUE(tables(*c).contains("global_variables"));
}

// Starts from the first migration alone, whose history table is filled here without task or macro
// names, and checks that the later migrations fill those columns in. Ids, counts and success flags
// must survive the move.
TEST_F(Fixture, HistoryRowsAreCarriedOverWithTheirTask) {
    auto c = conn();
    ASSERT_TRUE(run_migrations(*c, migrations().subspan(0, 1)));
    ASSERT_TRUE(c->execute_batch(
        "INSERT INTO scheduled_tasks (id, name, macro_file_path, macro_name, task_type, created_at, updated_at) "
        "VALUES ('t1', 'Task one', 'one.vtq', 'One', 'absolute', 1, 1);"
        "PRAGMA foreign_keys = OFF;"
        "INSERT INTO execution_history (id, task_id, timestamp, success, execution_count) VALUES (5, 't1', 100, 1, 2);"
        "INSERT INTO execution_history (id, task_id, timestamp, success, execution_count) VALUES (9, 'gone', 200, 0, 1);"
        "PRAGMA foreign_keys = ON;"));
    ASSERT_TRUE(run_migrations(*c, migrations()));
    auto rows = c->query("SELECT * FROM execution_history ORDER BY id");
    ASSERT_EQ(rows->size(), 2u);
    // Row 5 finds its task t1 and takes the name, path and macro from it. Row 9 has no task to
    // copy from, so it is kept with placeholder texts rather than dropped.
    EXPECT_EQ(*(*rows)[0].int64("id"), 5);
    EXPECT_EQ(*(*rows)[0].text("task_name"), "Task one");
    EXPECT_EQ(*(*rows)[0].text("macro_file_path"), "one.vtq");
    EXPECT_EQ(*(*rows)[0].text("macro_name"), "One");
    EXPECT_EQ(*(*rows)[0].int64("execution_count"), 2);
    EXPECT_EQ(*(*rows)[1].int64("id"), 9);
    EXPECT_EQ(*(*rows)[1].text("task_name"), "Unknown Task");
    EXPECT_EQ(*(*rows)[1].text("macro_file_path"), "unknown.vtq");
    EXPECT_EQ(*(*rows)[1].text("macro_name"), "unknown");
    EXPECT_FALSE(*(*rows)[1].boolean("success"));
}

// Creates app_settings by hand after two migrations, before the runner has created it, with a
// theme of its own. The later migrations must accept the existing table and add just the missing
// settings: six new rows and the kept theme make 7.
TEST_F(Fixture, SeedingKeepsAnExistingSetting) {
    auto c = conn();
    ASSERT_TRUE(run_migrations(*c, migrations().subspan(0, 2)));
    ASSERT_TRUE(c->execute_batch(
        "CREATE TABLE app_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT UNIQUE NOT NULL, value TEXT NOT NULL,"
        " created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);"
        "INSERT INTO app_settings (key, value, created_at, updated_at) VALUES ('theme', 'slate', 5, 5)"));
    ASSERT_TRUE(run_migrations(*c, migrations()));
    auto r = c->query_one("SELECT value, created_at FROM app_settings WHERE key = 'theme'");
    EXPECT_EQ(*(*r)->text("value"), "slate");
    EXPECT_EQ(*(*r)->int64("created_at"), 5);
    EXPECT_EQ(*(*c->query_one("SELECT COUNT(*) FROM app_settings"))->int64(0), 7);
}

// Deletes only the parent rows and expects the children to go with them. SQLite applies
// foreign-key cascades only where foreign_keys is on, a setting held per connection.
TEST_F(Fixture, CascadesOfTheSchemaWork) {
    ASSERT_TRUE(run_migrations(*pool));
    auto c = conn();
    // The history row names a task 't' that is never created, so this batch passes only if the
    // final schema does not require task_id to match an existing task. The step refers to
    // execution 1, the id that the first row of the empty history table receives.
    ASSERT_TRUE(c->execute_batch(
        "INSERT INTO macros (id, name, created_at, updated_at) VALUES ('m', 'M', 1, 1);"
        "INSERT INTO macro_actions (id, macro_id, action_type, parameters, position, created_at, updated_at)"
        " VALUES ('a', 'm', 'left_click', '{}', 0, 1, 1);"
        "INSERT INTO execution_history (task_id, task_name, macro_file_path, macro_name, timestamp) VALUES ('t','n','p','m',1);"
        "INSERT INTO execution_steps (execution_id, step_index, node_id, status, timestamp) VALUES (1, 0, 'n', 'passed', 1);"
        "DELETE FROM macros; DELETE FROM execution_history;"));
    EXPECT_EQ(*(*c->query_one("SELECT COUNT(*) FROM macro_actions"))->int64(0), 0);
    EXPECT_EQ(*(*c->query_one("SELECT COUNT(*) FROM execution_steps"))->int64(0), 0);
    // RETURNING * hands back the row as stored, so the defaults for the columns left out of the
    // insert can be checked without a second query.
    auto macro = c->query_one("INSERT INTO macros (id, name, created_at, updated_at) VALUES ('x', 'X', 1, 1) RETURNING *");
    EXPECT_EQ(*(*macro)->text("icon_name"), "DocumentIcon");
    EXPECT_TRUE(*(*macro)->boolean("is_enabled"));
    EXPECT_EQ(*(*macro)->text("execution_mode"), "debounce");
}

}  // namespace
}  // namespace velto::storage
