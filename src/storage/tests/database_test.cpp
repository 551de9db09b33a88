/*
 * Exercises the SQLite layer from the bottom up: values bound and read on a single connection,
 * then transactions, then the pool, and finally several connections competing for one file. Each
 * test works on a database in its own temporary folder. The tests rely on scope for the order of
 * events: leaving a block ends a transaction or hands a connection back, and the lines after it
 * check what that did. The last two use real threads, so they join them before they read the
 * totals.
 */
#include "storage/database.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.hpp"

namespace velto::storage {
namespace {

// The values are chosen for their edges: 2 to the power of 40 does not fit in 32 bits, the text
// has both kinds of quotes and a statement of its own, and the blob starts with a zero byte, where
// a copy that stops at a terminator would end.
TEST(Database, BindsAndReadsEveryType) {
    test::TempDir dir;
    auto c = Connection::open(dir / "t.db");
    ASSERT_TRUE(c) << c.error();
    ASSERT_TRUE(c->execute_batch("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n TEXT)"));
    // An optional without a value is bound as NULL.
    std::optional<std::string> none;
    ASSERT_TRUE(
        c->execute("INSERT INTO t VALUES (?, ?, ?, ?, ?)",
                   {std::int64_t{1} << 40, 2.5, std::string("it's ' \"quoted\"; DROP TABLE t"), Blob{0, 1, 255}, none}));
    auto row = c->query_one("SELECT * FROM t");
    ASSERT_TRUE(row && *row);
    // A reference into row, which therefore has to live as long as r is used.
    const Row& r = **row;
    EXPECT_EQ(*r.int64("i"), std::int64_t{1} << 40);
    EXPECT_DOUBLE_EQ(*r.real("r"), 2.5);
    EXPECT_EQ(*r.text("s"), "it's ' \"quoted\"; DROP TABLE t");
    EXPECT_EQ(*r.blob("b"), (Blob{0, 1, 255}));
    // Two layers: the read itself succeeds, and the optional inside it is empty because the column
    // is NULL.
    EXPECT_FALSE(r.opt_text("n")->has_value());
    // Strict reads name the column and the mismatch; NULL is not a text.
    EXPECT_EQ(r.text("i").error(),
              "error occurred while decoding column \"i\": mismatched types; expected TEXT, found INTEGER");
    EXPECT_EQ(r.text("n").error(), "error occurred while decoding column \"n\": unexpected null");
    // A column that the result does not have is an error too, not an empty value.
    EXPECT_FALSE(r.int64("nope"));
}

TEST(Database, WrongParameterCountIsAnErrorNotAPartialBind) {
    test::TempDir dir;
    auto c = Connection::open(dir / "t.db");
    ASSERT_TRUE(c->execute_batch("CREATE TABLE t (a, b)"));
    // SQLite treats a placeholder without a value as NULL and would insert the row. The count of 0
    // below shows that the call was refused before the statement ran.
    auto r = c->execute("INSERT INTO t VALUES (?, ?)", {1});
    ASSERT_FALSE(r);
    EXPECT_EQ(*(*c->query_one("SELECT COUNT(*) AS n FROM t"))->int64("n"), 0);
}

TEST(Database, TransactionRollsBackUnlessCommitted) {
    test::TempDir dir;
    auto c = Connection::open(dir / "t.db");
    ASSERT_TRUE(c->execute_batch("CREATE TABLE t (a)"));
    {
        // The transaction is never committed, so its destructor rolls the insert back at the end
        // of the block. The statement goes through the connection itself, which is inside the
        // transaction as long as tx lives.
        auto tx = Transaction::begin(*c);
        ASSERT_TRUE(tx);
        ASSERT_TRUE(c->execute("INSERT INTO t VALUES (?)", {1}));
    }
    EXPECT_FALSE(c->in_transaction());
    {
        auto tx = Transaction::begin(*c);
        ASSERT_TRUE(c->execute("INSERT INTO t VALUES (?)", {2}));
        ASSERT_TRUE(tx->commit());
    }
    auto rows = c->query("SELECT a FROM t");
    // Just the committed row with 2 is left, which proves both halves: the 1 was rolled back and
    // the commit was not undone by the destructor.
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(*(*rows)[0].int64("a"), 2);
}

TEST(Database, ConnectionsEnforceForeignKeysAndUseWal) {
    test::TempDir dir;
    auto pool = Pool::open(dir / "t.db");
    ASSERT_TRUE(pool);
    auto c = (*pool)->acquire();
    // SQLite leaves foreign keys off by default and keeps the setting per connection, so it has to
    // be made on each one that is opened. The journal mode is stored in the database file.
    EXPECT_EQ(*(*(*c)->query_one("PRAGMA foreign_keys"))->int64(0), 1);
    EXPECT_EQ(*(*(*c)->query_one("PRAGMA journal_mode"))->text(0), "wal");
}

TEST(Database, OpeningAFileThatCannotBeCreatedFails) {
    test::TempDir dir;
    // SQLite creates a missing file but not a missing folder, so the open fails.
    auto pool = Pool::open(dir / "missing" / "t.db");
    EXPECT_FALSE(pool);
}

TEST(Database, PoolHandsBackConnectionsAndTimesOut) {
    test::TempDir dir;
    PoolOptions o;
    // With a single connection the second acquire cannot succeed while the first is held, and it
    // gives up after the 50 ms set below.
    o.max_connections = 1;
    o.acquire_timeout = std::chrono::milliseconds(50);
    auto pool = Pool::open(dir / "t.db", o);
    ASSERT_TRUE(pool);
    {
        auto held = (*pool)->acquire();
        ASSERT_TRUE(held);
        auto second = (*pool)->acquire();
        ASSERT_FALSE(second);
        // The refusal is an error value with a fixed text, and the connection still held stays
        // usable, as the next statement shows.
        EXPECT_EQ(second.error(), "pool timed out while waiting for an open connection");
        // A connection given back inside a transaction is rolled back first.
        ASSERT_TRUE((*held)->execute_batch("CREATE TABLE t (a); BEGIN; INSERT INTO t VALUES (1)"));
    }
    auto again = (*pool)->acquire();
    // The table was created before BEGIN and is therefore already committed, so it can be counted.
    // The row was inserted after BEGIN and is gone.
    ASSERT_TRUE(again);
    EXPECT_FALSE((*again)->in_transaction());
    EXPECT_EQ(*(*(*again)->query_one("SELECT COUNT(*) FROM t"))->int64(0), 0);
}

// After a burst, the pool keeps max_idle connections and closes the rest; a later burst
// opens what it needs again. A connection's own temporary table tells which ones came back.
TEST(Database, PoolKeepsFewIdleConnectionsAfterABurst) {
    test::TempDir dir;
    PoolOptions o;
    o.max_connections = 5;
    o.max_idle = 2;
    auto pool = Pool::open(dir / "t.db", o);
    ASSERT_TRUE(pool);
    // A temporary table belongs to the connection that created it and disappears when that closes,
    // so the mark tells a reused connection from a new one.
    const auto marked = [](PooledConnection& c) {
        return *(*c->query_one("SELECT COUNT(*) FROM sqlite_temp_master WHERE name = 'mark'"))->int64(0) == 1;
    };
    for (int burst = 0; burst < 2; ++burst) {
        SCOPED_TRACE(burst);
        // Holding all five at once forces the pool to open five, since one given back at once
        // could be handed out again. The vector ends with each pass, which returns them together.
        std::vector<PooledConnection> held;
        for (int i = 0; i < 5; ++i) {
            auto c = (*pool)->acquire();
            ASSERT_TRUE(c) << c.error();
            held.push_back(std::move(*c));
        }
        int kept = 0;
        for (auto& c : held) {
            if (marked(c)) ++kept;
            else ASSERT_TRUE(c->execute_batch("CREATE TEMP TABLE mark (a)"));
        }
        // In the first burst all five are new, so none is marked. They are then marked and
        // returned, and two stay open. The second burst gets these two and three new ones, so it
        // counts 2.
        EXPECT_EQ(kept, burst == 0 ? 0 : 2);
    }
}

// A writer waits for a file another connection holds: it gets it once the other lets go
// within the timeout, and is told the file is locked, no sooner than the timeout, when not.
TEST(Database, AWriterWaitsForALockedFileUpToItsTimeout) {
    using std::chrono::milliseconds;
    struct Case {
        milliseconds held;
        milliseconds timeout;
        bool lands;
    };
    // In the first case the lock is released after 200 ms, far inside the 10 s timeout. In the
    // second it is held for 3 s against a timeout of 300 ms. The wide gaps keep a slow machine
    // from changing the outcome.
    for (const Case& c :
         {Case{milliseconds(200), milliseconds(10000), true}, Case{milliseconds(3000), milliseconds(300), false}}) {
        SCOPED_TRACE(testing::Message() << "held " << c.held.count() << " ms, timeout " << c.timeout.count() << " ms");
        test::TempDir dir;
        auto holder = Connection::open(dir / "t.db");
        ASSERT_TRUE(holder) << holder.error();
        ASSERT_TRUE(holder->execute_batch("CREATE TABLE t (n INTEGER)"));
        auto writer = Connection::open(dir / "t.db", {.busy_timeout = c.timeout});
        ASSERT_TRUE(writer) << writer.error();
        // The table exists and the writer is open before the lock is taken, so the insert is the
        // first thing that has to wait.
        auto tx = Transaction::begin(*holder);
        ASSERT_TRUE(tx) << tx.error();
        ASSERT_TRUE(holder->execute("INSERT INTO t VALUES (1)"));
        // The commit runs on another thread because this one is blocked inside the writer's
        // insert. Until the join this thread leaves holder and tx alone, so they are not used from
        // two threads at once.
        std::thread release([&] {
            std::this_thread::sleep_for(c.held);
            ASSERT_TRUE(tx->commit());
        });
        const auto t0 = std::chrono::steady_clock::now();
        auto wrote = writer->execute("INSERT INTO t VALUES (2)");
        const auto waited = std::chrono::steady_clock::now() - t0;
        // Joined before any check, because a failed ASSERT would otherwise leave the block with
        // the thread still running. It also means that the holder has committed by the time the
        // rows are counted.
        release.join();
        if (c.lands) {
            EXPECT_TRUE(wrote) << wrote.error();
            EXPECT_EQ(*(*writer->query_one("SELECT COUNT(*) FROM t"))->int64(0), 2);
        } else {
            ASSERT_FALSE(wrote);
            EXPECT_NE(wrote.error().find("database is locked"), std::string::npos) << wrote.error();
            EXPECT_GE(waited, c.timeout);
            // The holder's own row, committed in the meantime; the refused insert left nothing
            // behind.
            EXPECT_EQ(*(*writer->query_one("SELECT COUNT(*) FROM t"))->int64(0), 1);
        }
    }
}

// Many threads writing through one pool at once: the busy timeout and immediate
// transactions serialise them, and no write is lost.
TEST(Database, ConcurrentWritersLoseNothing) {
    test::TempDir dir;
    auto pool = Pool::open(dir / "t.db");
    ASSERT_TRUE(pool);
    ASSERT_TRUE((*pool)->execute("CREATE TABLE t (thread INTEGER, n INTEGER)"));
    ASSERT_TRUE((*pool)->execute("CREATE TABLE counter (v INTEGER)"));
    ASSERT_TRUE((*pool)->execute("INSERT INTO counter VALUES (0)"));
    // An even number of writes splits exactly into halves: 30 plain inserts and 30 transactions
    // for each thread.
    constexpr int kThreads = 12, kWrites = 60;
    std::atomic<int> failures{0};
    std::mutex first_mutex;
    std::string first_error;
    // Called from many threads, so the counter is atomic and the text is guarded by the mutex. The
    // first message is kept, as later ones are often just consequences.
    auto failed = [&](const std::string& why) {
        ++failures;
        std::lock_guard lock(first_mutex);
        if (first_error.empty()) first_error = why;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                // Even numbers insert through the pool in a single statement, odd ones hold a
                // connection for a whole transaction, so both ways compete for the file.
                if (i % 2 == 0) {
                    if (auto r = (*pool)->execute("INSERT INTO t VALUES (?, ?)", {t, i}); !r) failed(r.error());
                    continue;
                }
                // A read-modify-write inside a transaction: lost updates would show in the counter.
                auto c = (*pool)->acquire();
                if (!c) {
                    failed(c.error());
                    continue;
                }
                // The write lock is taken before the counter is read. Were it taken at the update,
                // two threads could read the same value, and the later one would fail because its
                // snapshot is stale. On an early continue tx is destroyed before c, so the
                // rollback comes before the connection goes back.
                auto tx = Transaction::begin(**c);
                if (!tx) {
                    failed(tx.error());
                    continue;
                }
                auto v = (*c)->query_one("SELECT v FROM counter");
                if (!v || !*v) {
                    failed(v ? "no counter row" : v.error());
                    continue;
                }
                if (auto r = (*c)->execute("UPDATE counter SET v = ?", {*(**v).int64("v") + 1}); !r) {
                    failed(r.error());
                    continue;
                }
                if (auto r = (*c)->execute("INSERT INTO t VALUES (?, ?)", {t, i}); !r) {
                    failed(r.error());
                    continue;
                }
                if (auto r = tx->commit(); !r) failed(r.error());
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0) << "first failure: " << first_error;
    // 12 threads with 60 writes each give 720 rows, as both branches insert one row per pass.
    EXPECT_EQ(*(*(*pool)->query_one("SELECT COUNT(*) FROM t"))->int64(0), kThreads * kWrites);
    // Only the odd passes raise the counter, so it ends at 360. A lost update would leave it lower
    // even though the rows are all there.
    EXPECT_EQ(*(*(*pool)->query_one("SELECT v FROM counter"))->int64(0), kThreads * kWrites / 2);
}

}  // namespace
}  // namespace velto::storage
