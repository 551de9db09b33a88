/*
 * Follows a database from the choice of its folder through the migrations to the pool that callers
 * share, mostly by way of AppDatabase and the registered commands. The StorageTest fixture
 * supplies a fresh data folder, and opening a second AppDatabase over the same application stands
 * for a restart. Success is read from the migration ledger, the file modes, the pool's path and
 * the commands' answers. The fallback tests also redirect TMPDIR, which is state of the whole
 * process, so that override has to stay in scope while a path is being determined.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "fixture.hpp"
#include "history/commands.hpp"
#include "storage/migrations.hpp"

namespace velto::storage {
namespace {

namespace fs = std::filesystem;
using test_support::StorageTest;

// Points the temporary folder at one of the test's own for the fallback cases.
struct TmpDirOverride {
    // An unset variable and an empty one are different states, so the flag records which of them
    // has to be restored.
    std::string old;
    bool had;
    explicit TmpDirOverride(const fs::path& p) {
        const char* o = std::getenv("TMPDIR");
        had = o != nullptr;
        if (had) old = o;
        ::setenv("TMPDIR", p.c_str(), 1);
    }
    // Restores the variable when a failed ASSERT leaves the test early as well, so a later test
    // does not inherit a folder that has been deleted.
    ~TmpDirOverride() {
        if (had) ::setenv("TMPDIR", old.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
};

// Unwraps the query result, the optional row and the column value without checking them, so it may
// be called only on a pool whose migrations have created the ledger.
std::int64_t ledger_rows(Pool& p) { return *(*p.query_one("SELECT COUNT(*) FROM " + std::string(kLedgerTable)))->int64(0); }

TEST_F(StorageTest, FirstStartCreatesTheFolderAndTheWholeSchema) {
    auto p = pool();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->file(), data_dir / "velto.db");
    EXPECT_TRUE(fs::exists(data_dir / "velto.db"));
    EXPECT_FALSE(fs::exists(data_dir / "test_write.tmp"));
    std::ifstream v(data_dir / "version.txt");
    std::string version;
    std::getline(v, version);
    EXPECT_EQ(version, "0.3.0");
    EXPECT_FALSE(fs::exists(data_dir / "backups"));
    // The ledger holds one row for each applied migration, so a new database ends up with the full
    // set of 20.
    EXPECT_EQ(ledger_rows(*p), 20);
    // The pool exists by now, so the commands work on a database that is ready. A null value is
    // their answer for success without data.
    EXPECT_EQ(call("init_database").value(), nullptr);
    EXPECT_EQ(call("get_database_path").value(), (data_dir / "velto.db").string());
    // The answer is true even here, where the folder was created just before.
    EXPECT_EQ(call("check_legacy_data_exists").value(), true);
    EXPECT_EQ(call("apply_is_enabled_migration").value(), nullptr);
}

// Within one AppDatabase both calls give the same pool. A second one opens its own, yet finds the
// ledger complete and leaves it alone.
TEST_F(StorageTest, LaterStartAppliesNothingAndHandsOutOnePool) {
    auto first = pool();
    auto again = pool();
    EXPECT_EQ(first.get(), again.get());
    auto times = first->query("SELECT execution_time FROM " + std::string(kLedgerTable) + " ORDER BY version");
    AppDatabase next_start(app);  // a new process over the same folder
    auto next = *next_start.get_db_pool();
    EXPECT_NE(next.get(), first.get());
    auto later = next->query("SELECT execution_time FROM " + std::string(kLedgerTable) + " ORDER BY version");
    ASSERT_EQ(later->size(), 20u);
    // Applying a migration again would record a new execution time, so equal values in version
    // order show that the rows were not rewritten.
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(*(*later)[i].int64(0), *(*times)[i].int64(0));
}

// Looks at a link itself and not at its target. The failure value cannot result from the 07777
// mask, so a missing file fails the comparison.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 01000000;
    return st.st_mode & 07777;
}

// Macros can hold typed text such as passwords: the folder and the database files, the
// write-ahead log and shared memory included, are the user's alone.
TEST_F(StorageTest, DatabaseAndItsFolderAreTheUsersAloneFromTheFirstStart) {
    // A common mask that leaves files readable for others. Under a stricter one the modes below
    // would come out right even if nobody set them. It is restored before the first assertion, so
    // a failure cannot carry it into other tests.
    const mode_t old = ::umask(022);
    auto p = pool();
    ::umask(old);
    ASSERT_TRUE(p);
    // A write through the open pool makes sure that the log and shared-memory files exist. SQLite
    // removes them when the last connection closes, so the modes are checked while p is still
    // held.
    ASSERT_TRUE(p->execute("CREATE TABLE typed (text TEXT)"));
    ASSERT_TRUE(p->execute("INSERT INTO typed VALUES ('hunter2')"));
    ASSERT_TRUE(fs::exists(data_dir / "velto.db-wal"));
    ASSERT_TRUE(fs::exists(data_dir / "velto.db-shm"));
    EXPECT_EQ(mode_of(data_dir), 0700u);
    for (const char* f : {"velto.db", "velto.db-wal", "velto.db-shm", "version.txt"})
        EXPECT_EQ(mode_of(data_dir / f), 0600u) << f;
}

TEST_F(StorageTest, FilesAnEarlierVersionLeftOpenAreTightenedBeforeTheDatabaseOpens) {
    {
        // The first start ends with this block, before its files are replaced: emptying the log
        // under a live connection could lose pages that are not yet in the database.
        AppDatabase earlier_start(app);
        ASSERT_TRUE(earlier_start.get_db_pool());
    }
    // Companions left behind as after a crash, with the modes an earlier version gave them.
    for (const char* f : {"velto.db-wal", "velto.db-shm"}) {
        std::ofstream(data_dir / f, std::ios::trunc);
        ::chmod((data_dir / f).c_str(), 0644);
    }
    fs::create_directories(data_dir / "backups");
    ::chmod(data_dir.c_str(), 0755);
    ::chmod((data_dir / "velto.db").c_str(), 0644);
    std::ofstream(data_dir / "version.txt") << "0.2.0";  // an upgrade: a backup is taken
    ::chmod((data_dir / "version.txt").c_str(), 0644);

    auto p = pool();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->execute("CREATE TABLE typed (text TEXT)"));
    EXPECT_EQ(mode_of(data_dir), 0700u);
    EXPECT_EQ(mode_of(data_dir / "backups"), 0700u);
    for (const char* f : {"velto.db", "velto.db-wal", "velto.db-shm", "version.txt"})
        EXPECT_EQ(mode_of(data_dir / f), 0600u) << f;
    // The count guards the loop, which would pass without checking anything if the folder were
    // empty. At least one is asked for, not exactly one, because companions may be copied beside
    // the database.
    std::size_t backups = 0;
    for (const auto& e : fs::directory_iterator(data_dir / "backups")) {
        ++backups;
        EXPECT_EQ(mode_of(e.path()), 0600u) << e.path();
    }
    EXPECT_GE(backups, 1u);
}

TEST_F(StorageTest, UnusableDataFolderFallsBackToAPrivateTemporaryFolder) {
    velto::test::TempDir tmp;
    TmpDirOverride over(tmp.path());
    // A regular file stands where a parent folder is needed, so the data folder cannot be created
    // by any user, root included.
    std::ofstream(root / "blocker") << "x";
    test::FakeApp blocked(root / "blocker" / "com.velto.app");
    test::FakeApp none;
    // Both applications use the same temporary folder in turn. The first creates velto-<uid>, and
    // the second finds it there, private and owned by the user, and uses it again.
    for (test::FakeApp* a : {&blocked, &none}) {
        AppDatabase db(*a);
        auto p = db.get_db_pool();
        ASSERT_TRUE(p) << p.error();
        fs::path dir = tmp / ("velto-" + std::to_string(::getuid()));
        EXPECT_EQ((*p)->file(), dir / "velto.db");
        struct stat st {};
        ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // No preparation in the temporary folder.
        EXPECT_FALSE(fs::exists(dir / "version.txt"));
        // Asking again after the folder exists has to give the same path, or two parts of the
        // program could work on different databases.
        EXPECT_EQ(determine_db_path(*a), dir / "velto.db");
    }
}

// The temporary folder is everyone's: a velto-<uid> there that is not already ours alone
// is neither used nor changed, and the database gets a fresh private folder instead.
TEST_F(StorageTest, FallbackRefusesAFolderThatIsALinkOrOpenToOthers) {
    // mode_after is the mode that the refused entry itself must still have after the call. Linux
    // reports 0777 for a symbolic link whatever its target has.
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& elsewhere)> make;
        unsigned mode_after;
    };
    const std::vector<Case> cases = {
        {"a link", [](const fs::path& d, const fs::path& e) { fs::create_directory_symlink(e, d); }, 0777},
        {"ours but open to others",
         [](const fs::path& d, const fs::path&) {
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0755);
         },
         0755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velto::test::TempDir tmp;
        TmpDirOverride over(tmp.path());
        velto::test::TempDir elsewhere;
        const fs::path refused = tmp / ("velto-" + std::to_string(::getuid()));
        // The entry is planted before the path is determined, under the exact name that the
        // fallback would otherwise take.
        c.make(refused, elsewhere.path());
        test::FakeApp none;
        fs::path p = determine_db_path(none);
        EXPECT_NE(p.parent_path(), refused);
        // The replacement is still a direct child of the temporary folder, under another name.
        EXPECT_EQ(p.parent_path().parent_path(), tmp.path());
        struct stat st {};
        ASSERT_EQ(::lstat(p.parent_path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::lstat(refused.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode_after) << "left as it was";

        AppDatabase db(none);
        auto pool = db.get_db_pool();
        ASSERT_TRUE(pool) << pool.error();
        // The fresh folder cannot be found again by a fixed name, so this shows that the earlier
        // choice is remembered: a second lookup in the process reaches the same file.
        EXPECT_EQ((*pool)->file(), p);
        EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "nothing written through the link";
    }
}

// Each thread writes only its own slot of got, which is sized beforehand, so no lock is needed,
// and the slots are read after the joins. A failed call leaves its slot null, which the assertion
// below catches.
TEST_F(StorageTest, CallersAtOnceShareOneInitialisation) {
    constexpr int kCallers = 16;
    std::vector<PoolHandle> got(kCallers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCallers; ++i)
        threads.emplace_back([&, i] {
            auto p = database.get_db_pool();
            if (p) got[i] = *p;
        });
    for (auto& t : threads) t.join();
    for (const auto& p : got) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p.get(), got[0].get());
    }
    EXPECT_EQ(ledger_rows(*got[0]), 20);
}

TEST_F(StorageTest, FailedInitialisationIsRetriedByTheNextCall) {
    // The import of earlier scheduler data belongs to the history family, over the same database.
    history::register_history_commands(commands);
    // A ledger from a later release: every storage command fails with the same text.
    fs::create_directories(data_dir);
    {
        // Opens the file directly and not through AppDatabase, so the ledger can be prepared
        // before the application's own initialisation has run for the first time.
        auto p = Pool::open(data_dir / "velto.db");
        ASSERT_TRUE(run_migrations(**p));
        ASSERT_TRUE((*p)->execute(
            "INSERT INTO " + std::string(kLedgerTable) +
            " (version, description, success, checksum, execution_time) VALUES (20261005, 'later', TRUE, x'00', 1)"));
    }
    const std::string text = "migration 20261005 was previously applied but is missing in the resolved migrations";
    EXPECT_EQ(database.get_db_pool().error(), text);
    EXPECT_EQ(call("init_database").error(), text);
    EXPECT_EQ(call("apply_is_enabled_migration").error(), text);
    // The same text arrives in different shapes: as a plain string above, in the message field of
    // an object here, and behind a prefix for the scheduler import below.
    auto e = call("get_setting", {{"key", "theme"}}).error();
    EXPECT_EQ(e["message"], text);
    EXPECT_EQ(call("migrate_scheduler_data", {{"legacySchedulerState", ""}, {"legacyExecutionHistory", ""}}).error(),
              "Failed to initialize database: " + text);

    // The cause removed, the next call succeeds without a restart.
    {
        // Again opened directly, because the application's own pool still refuses to start while
        // the row is there.
        auto p = Pool::open(data_dir / "velto.db");
        ASSERT_TRUE((*p)->execute("DELETE FROM " + std::string(kLedgerTable) + " WHERE version = 20261005"));
    }
    EXPECT_TRUE(database.get_db_pool());
    // No theme was stored in this test, so "dark" is the default, and reading it proves that the
    // commands work again as well.
    EXPECT_EQ(call("get_setting", {{"key", "theme"}}).value(), "dark");
}

TEST_F(StorageTest, EachApplicationHasADatabaseOfItsOwn) {
    velto::test::TempDir other_root;
    velto::test::TestContext other(other_root / "com.velto.app");
    ASSERT_EQ(call("set_setting", {{"key", "only.here"}, {"value", "1"}}).value(), nullptr);
    ASSERT_TRUE(other.database.get_db_pool());
    EXPECT_EQ((*other.database.get_db_pool())->file(), other_root / "com.velto.app" / "velto.db");
    // The command comes from this test's registry but runs in the other application's context,
    // which shows that the context decides which database is used.
    const auto* get = commands.find("get_setting");
    EXPECT_EQ(get->call({{"key", "only.here"}}, other.context).value(), nullptr);
    EXPECT_EQ(call("get_setting", {{"key", "only.here"}}).value(), "1");
}

TEST_F(StorageTest, IsEnabledColumnIsAddedWhereMissing) {
    // The column has to be dropped first, since the full schema already contains it. The second
    // call at the end finds it in place and must succeed without adding it again.
    auto p = pool();
    ASSERT_TRUE(p->execute("ALTER TABLE macros DROP COLUMN is_enabled"));
    EXPECT_EQ(call("apply_is_enabled_migration").value(), nullptr);
    auto rows = p->query("SELECT name FROM pragma_table_info('macros') WHERE name = 'is_enabled'");
    EXPECT_EQ(rows->size(), 1u);
    EXPECT_EQ(call("apply_is_enabled_migration").value(), nullptr);
}

}  // namespace
}  // namespace velto::storage
