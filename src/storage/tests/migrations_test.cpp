#include "storage/migrations.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "storage/sha384.hpp"
#include "temp_dir.hpp"

namespace velto::storage {
namespace {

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
    struct Case { std::string input; const char* digest; };
    const Case cases[] = {
        {"", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {"abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
        {std::string(1000000, 'a'),
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(sha384_portable(c.input)), c.digest) << c.input.size();
        EXPECT_EQ(hex(sha384(c.input)), c.digest) << c.input.size();
    }
    // Every length around the block boundary agrees between the two implementations.
    for (std::size_t n = 100; n < 260; ++n) EXPECT_EQ(sha384(std::string(n, 'x')), sha384_portable(std::string(n, 'x')));
}

std::set<std::string> tables(Connection& c) {
    std::set<std::string> out;
    auto rows = c.query("SELECT name FROM sqlite_master WHERE type = 'table'");
    for (const auto& r : *rows) out.insert(*r.text("name"));
    return out;
}

std::vector<std::string> columns(Connection& c, const std::string& table) {
    std::vector<std::string> out;
    auto s = c.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    s->bind_all({table});
    auto rows = s->all();
    for (const auto& r : *rows) out.push_back(*r.text("name"));
    return out;
}

struct Fixture : ::testing::Test {
    test::TempDir dir;
    PoolHandle pool;
    void SetUp() override {
        auto p = Pool::open(dir / "velto.db");
        ASSERT_TRUE(p) << p.error();
        pool = *p;
    }
    PooledConnection conn() { return std::move(*pool->acquire()); }
};

TEST_F(Fixture, EmptyFileGetsTheWholeSchema) {
    ASSERT_TRUE(run_migrations(*pool));
    auto c = conn();
    EXPECT_EQ(tables(*c), (std::set<std::string>{"scheduled_tasks", "execution_history", "app_settings", "macros",
                                                  "macro_actions", "macro_folders", "global_variables",
                                                  "execution_steps", std::string(kLedgerTable), "sqlite_sequence"}));
    EXPECT_EQ(columns(*c, "macros"),
              (std::vector<std::string>{"id", "name", "created_at", "updated_at", "last_opened", "is_favorite",
                                        "folder_id", "version", "tags", "execution_count", "icon_name", "icon_color",
                                        "shortcut", "is_enabled", "execution_mode", "graph_json"}));
    EXPECT_EQ(columns(*c, "macro_actions"),
              (std::vector<std::string>{"id", "macro_id", "action_type", "category", "parameters", "description",
                                        "repeat_count", "position", "created_at", "updated_at", "position_x",
                                        "position_y", "is_enabled"}));
    EXPECT_EQ(columns(*c, "execution_history"),
              (std::vector<std::string>{"id", "task_id", "task_name", "macro_file_path", "macro_name", "timestamp",
                                        "success", "execution_count", "error_message", "failed_action_id",
                                        "failed_action_index", "error_category", "successful_action_count"}));
    EXPECT_EQ(columns(*c, "scheduled_tasks").size(), 25u);

    auto ledger = c->query(std::string("SELECT * FROM ") + std::string(kLedgerTable) + " ORDER BY version");
    ASSERT_EQ(ledger->size(), 19u);
    for (std::size_t i = 0; i < 19; ++i) {
        const auto& r = (*ledger)[i];
        EXPECT_EQ(*r.int64("version"), migrations()[i].version);
        EXPECT_EQ(*r.text("description"), migrations()[i].description);
        EXPECT_TRUE(*r.boolean("success"));
        EXPECT_EQ(r.blob("checksum")->size(), 48u);
        EXPECT_GE(*r.int64("execution_time"), 0);
    }
    auto settings = c->query("SELECT key, value, created_at FROM app_settings ORDER BY id");
    ASSERT_EQ(settings->size(), 7u);
    EXPECT_EQ(*(*settings)[0].text("key"), "autoSave.mode");
    EXPECT_EQ(*(*settings)[6].text("value"), "ease-out");
    EXPECT_EQ(*(*settings)[0].int64("created_at") % 1000, 0);
}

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

TEST_F(Fixture, LedgerTamperingRefusesTheFile) {
    ASSERT_TRUE(run_migrations(*pool));
    const std::string ledger(kLedgerTable);
    struct Case {
        std::string tamper;
        std::string undo;
        std::string message;
    };
    const Case cases[] = {
        {"INSERT INTO " + ledger + " (version, description, success, checksum, execution_time) VALUES (20261005, 'x', TRUE, x'00', 1)",
         "DELETE FROM " + ledger + " WHERE version = 20261005",
         "migration 20261005 was previously applied but is missing in the resolved migrations"},
        {"UPDATE " + ledger + " SET checksum = x'00' WHERE version = 20250122",
         "", "migration 20250122 was previously applied but has been modified"},
        {"UPDATE " + ledger + " SET success = FALSE WHERE version IN (20250124, 20261001)", "",
         "migration 20250124 is partially applied; fix and remove row from `" + ledger + "` table"},
    };
    for (const auto& c : cases) {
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
    ASSERT_TRUE(run_migrations(*c, migrations().subspan(0, 7)));
    ASSERT_TRUE(c->execute_batch("ALTER TABLE macros ADD COLUMN is_enabled BOOLEAN"));
    auto r = run_migrations(*c, migrations());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "while executing migration 20250125: duplicate column name: is_enabled");
    // Nothing of migration 8 stays: no ledger row, no execution_mode column.
    EXPECT_EQ(*(*c->query_one("SELECT COUNT(*) FROM " + std::string(kLedgerTable)))->int64(0), 7);
    auto cols = columns(*c, "macros");
    EXPECT_EQ(std::count(cols.begin(), cols.end(), "execution_mode"), 0);
}

TEST_F(Fixture, MissingMigrationIsAppliedEvenBelowRecordedOnes) {
    auto c = conn();
    ASSERT_TRUE(run_migrations(*c, migrations()));
    ASSERT_TRUE(c->execute_batch("DROP TABLE global_variables; DELETE FROM " + std::string(kLedgerTable) +
                                 " WHERE version = 20261001"));
    ASSERT_TRUE(run_migrations(*c, migrations()));
    EXPECT_TRUE(tables(*c).contains("global_variables"));
}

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

TEST_F(Fixture, CascadesOfTheSchemaWork) {
    ASSERT_TRUE(run_migrations(*pool));
    auto c = conn();
    ASSERT_TRUE(c->execute_batch(
        "INSERT INTO macros (id, name, created_at, updated_at) VALUES ('m', 'M', 1, 1);"
        "INSERT INTO macro_actions (id, macro_id, action_type, parameters, position, created_at, updated_at)"
        " VALUES ('a', 'm', 'left_click', '{}', 0, 1, 1);"
        "INSERT INTO execution_history (task_id, task_name, macro_file_path, macro_name, timestamp) VALUES ('t','n','p','m',1);"
        "INSERT INTO execution_steps (execution_id, step_index, node_id, status, timestamp) VALUES (1, 0, 'n', 'passed', 1);"
        "DELETE FROM macros; DELETE FROM execution_history;"));
    EXPECT_EQ(*(*c->query_one("SELECT COUNT(*) FROM macro_actions"))->int64(0), 0);
    EXPECT_EQ(*(*c->query_one("SELECT COUNT(*) FROM execution_steps"))->int64(0), 0);
    auto macro = c->query_one("INSERT INTO macros (id, name, created_at, updated_at) VALUES ('x', 'X', 1, 1) RETURNING *");
    EXPECT_EQ(*(*macro)->text("icon_name"), "DocumentIcon");
    EXPECT_TRUE(*(*macro)->boolean("is_enabled"));
    EXPECT_EQ(*(*macro)->text("execution_mode"), "debounce");
}

}  // namespace
}  // namespace velto::storage
