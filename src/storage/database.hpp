#pragma once
// The database API every repository uses: a connection over sqlite3 with prepared
// statements and bound parameters, typed column reads, a transaction guard, the shared
// connection pool, and the opening of the application's database file.
//
// Rules for callers:
//  - SQL texts are fixed strings of the code; every value goes in as a bound parameter.
//  - Errors are values: std::expected<T, std::string> with the database's own text.
//  - Ask the AppDatabase for the pool on every operation (get_db_pool); after the first
//    success it costs one atomic load. Functions that already hold a pool take a PoolHandle.
//  - An operation of several statements takes one connection (pool->acquire()), opens a
//    Transaction on it and commits; leaving the scope without commit rolls back.
//  - Keep a query's result in a variable before iterating it: `for (auto& r : *pool->query(…))`
//    iterates a temporary that is already gone.

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velto::core {
class App;
}

namespace velto::storage {

using Blob = std::vector<std::uint8_t>;

template <class T>
using Result = std::expected<T, std::string>;
using Status = std::expected<void, std::string>;

// ---- Values --------------------------------------------------------------------------

// One SQLite value, as bound or as read back. A default Value is NULL.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// SQLite's storage class name of a value ("NULL", "INTEGER", "REAL", "TEXT", "BLOB").
std::string_view value_type_name(const Value& v);

// A materialised result row. Columns are found by index or by name (exact match, first
// column of that name). The typed readers fail with a decoding error text that names the
// column; a NULL read by a non-optional reader is such an error too.
class Row {
public:
    Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    std::size_t size() const { return values_.size(); }
    const std::vector<std::string>& names() const { return *names_; }
    const Value& at(std::size_t index) const { return values_.at(index); }
    // nullptr when no column has this name.
    const Value* find(std::string_view name) const;

    // Strict typed reads: TEXT for text, INTEGER for integers and booleans (0/1 and any
    // other integer as true), REAL or INTEGER for reals, BLOB for blobs.
    Result<std::string> text(std::string_view column) const;
    Result<std::int64_t> int64(std::string_view column) const;
    Result<double> real(std::string_view column) const;
    Result<bool> boolean(std::string_view column) const;
    Result<Blob> blob(std::string_view column) const;
    // The same, NULL (or a missing column) giving no value.
    Result<std::optional<std::string>> opt_text(std::string_view column) const;
    Result<std::optional<std::int64_t>> opt_int64(std::string_view column) const;
    Result<std::optional<double>> opt_real(std::string_view column) const;
    Result<std::optional<bool>> opt_boolean(std::string_view column) const;

    // By index, same rules.
    Result<std::string> text(std::size_t index) const;
    Result<std::int64_t> int64(std::size_t index) const;
    Result<std::optional<std::string>> opt_text(std::size_t index) const;
    Result<std::optional<std::int64_t>> opt_int64(std::size_t index) const;

private:
    const Value* lookup(std::string_view column, std::string& error) const;

    std::shared_ptr<const std::vector<std::string>> names_;
    std::vector<Value> values_;
};

// ---- Parameters ----------------------------------------------------------------------

// What can be bound: integers, bool (as 0/1), double, text, blob, nullptr, a Value, and
// std::optional of any of these (empty binds NULL).
struct Param {
    Value value;

    Param(std::nullptr_t) {}
    Param(std::monostate) {}
    Param(bool b) : value(std::int64_t{b ? 1 : 0}) {}
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>) Param(I i)
        : value(static_cast<std::int64_t>(i)) {}
    Param(double d) : value(d) {}
    Param(const char* s) : value(std::string(s)) {}
    Param(std::string s) : value(std::move(s)) {}
    Param(std::string_view s) : value(std::string(s)) {}
    Param(Blob b) : value(std::move(b)) {}
    Param(Value v) : value(std::move(v)) {}
    template <class T>
    Param(const std::optional<T>& o) {
        if (o) value = Param(*o).value;
    }
};

// ---- Statement -----------------------------------------------------------------------

// A prepared statement of one connection. Not copyable; movable. Binding is by 1-based
// position in the order the SQL text gives the placeholders.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& o) noexcept : stmt_(std::exchange(o.stmt_, nullptr)), db_(o.db_) {}
    Statement& operator=(Statement&& o) noexcept;
    ~Statement();

    Status bind(int index, const Param& p);
    // Binds every parameter in order from position 1 (after clearing earlier bindings).
    Status bind_all(const std::vector<Param>& params);

    // One step: true when a row is ready to read, false when the statement is done.
    Result<bool> step();
    // Steps to the end (for statements that return no rows, or to discard them).
    Status run();
    // Steps to the end and materialises every row.
    Result<std::vector<Row>> all();
    // At most one row.
    Result<std::optional<Row>> first();

    // The current row's columns (valid after step() answered true).
    int column_count() const;
    std::string column_name(int index) const;
    Value column(int index) const;
    Row row() const;

    // Back to the start, keeping the bindings (clear_bindings() drops them).
    void reset();
    void clear_bindings();

    sqlite3_stmt* raw() const { return stmt_; }

private:
    friend class Connection;
    Statement(sqlite3_stmt* s, sqlite3* db) : stmt_(s), db_(db) {}
    std::string error_text() const;

    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
    std::shared_ptr<const std::vector<std::string>> names_;
};

// ---- Connection ----------------------------------------------------------------------

struct ConnectionOptions {
    bool create = true;                            // create the file when missing
    bool wal = true;                               // journal_mode=WAL
    std::chrono::milliseconds busy_timeout{5000};  // wait on a locked file
};

// One open database connection with foreign keys enforced. Not copyable; movable.
class Connection {
public:
    // Opens (and with options.create, creates) the file for reading and writing.
    static Result<Connection> open(const std::filesystem::path& file, const ConnectionOptions& options = {});

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}
    Connection& operator=(Connection&& o) noexcept;
    ~Connection();

    Result<Statement> prepare(std::string_view sql);

    // Prepare, bind the parameters in order, run to the end.
    Status execute(std::string_view sql, const std::vector<Param>& params = {});
    // Same, materialising the rows.
    Result<std::vector<Row>> query(std::string_view sql, const std::vector<Param>& params = {});
    Result<std::optional<Row>> query_one(std::string_view sql, const std::vector<Param>& params = {});

    // Runs a fixed text of several statements separated by semicolons, in order, stopping
    // at the first failure. For the code's own texts only (schema changes): it binds nothing.
    Status execute_batch(std::string_view sql);

    std::int64_t last_insert_rowid() const;
    std::int64_t changes() const;  // rows changed by the last statement
    bool in_transaction() const;   // not in autocommit mode

    std::string error_text() const;  // the connection's last error message
    sqlite3* raw() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

// ---- Transaction ---------------------------------------------------------------------

// Begins on construction, rolls back on destruction unless commit() succeeded.
class Transaction {
public:
    enum class Mode { Deferred, Immediate };
    // Immediate takes the write lock at once (waiting within the busy timeout), so a
    // transaction that writes never fails half-way on a lock upgrade.
    static Result<Transaction> begin(Connection& c, Mode mode = Mode::Immediate);

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction(Transaction&& o) noexcept : conn_(std::exchange(o.conn_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();

    Status commit();
    void rollback();

private:
    explicit Transaction(Connection& c) : conn_(&c) {}
    Connection* conn_ = nullptr;
};

// ---- Pool ----------------------------------------------------------------------------

struct PoolOptions {
    std::size_t max_connections = 10;
    // Connections given back while this many wait idle are closed: a burst of callers (the
    // page's first screen asks for several things at once) leaves no lasting connections,
    // each with its own schema and page cache, behind it.
    std::size_t max_idle = 2;
    std::chrono::milliseconds acquire_timeout{30000};  // waiting for a free connection
    ConnectionOptions connection{};
};

class Pool;
using PoolHandle = std::shared_ptr<Pool>;

// A connection borrowed from the pool; it goes back when this goes away. A connection
// left inside a transaction is rolled back before it is handed out again.
class PooledConnection {
public:
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    PooledConnection(PooledConnection&& o) noexcept : pool_(std::move(o.pool_)), conn_(std::move(o.conn_)) {}
    PooledConnection& operator=(PooledConnection&&) = delete;
    ~PooledConnection();

    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

private:
    friend class Pool;
    PooledConnection(PoolHandle pool, std::unique_ptr<Connection> c) : pool_(std::move(pool)), conn_(std::move(c)) {}
    PoolHandle pool_;
    std::unique_ptr<Connection> conn_;
};

// A small pool of connections to one file, shared by every thread. Connections are made
// on demand up to max_connections; up to max_idle of them are kept for reuse.
class Pool : public std::enable_shared_from_this<Pool> {
public:
    // Opens the first connection at once, so a file that cannot be opened fails here.
    static Result<PoolHandle> open(const std::filesystem::path& file, const PoolOptions& options = {});

    // Waits up to acquire_timeout for a free connection.
    Result<PooledConnection> acquire();

    // One statement on a borrowed connection, for single-statement operations.
    Status execute(std::string_view sql, const std::vector<Param>& params = {});
    Result<std::vector<Row>> query(std::string_view sql, const std::vector<Param>& params = {});
    Result<std::optional<Row>> query_one(std::string_view sql, const std::vector<Param>& params = {});
    // Runs an insert and answers the new row id.
    Result<std::int64_t> insert(std::string_view sql, const std::vector<Param>& params = {});

    const std::filesystem::path& file() const { return file_; }

    Pool(std::filesystem::path file, PoolOptions options) : file_(std::move(file)), options_(options) {}

private:
    friend class PooledConnection;
    void give_back(std::unique_ptr<Connection> c);

    std::filesystem::path file_;
    PoolOptions options_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t open_count_ = 0;
};

// ---- The application's database ------------------------------------------------------

inline constexpr std::string_view kDatabaseFileName = "velto.db";

// Where the database file lies: "velto.db" in the application-data folder (created when
// missing, checked writable with a probe), else in a per-user 0700 folder under the
// temporary folder. Never fails.
std::filesystem::path determine_db_path(const core::App& app);

// Opens the application's database: locates the file, prepares the application-data folder
// (version file, backups), opens a pool and applies the migrations. The error is the
// cause's own text (opening the file, or a migration error). The program opens it once,
// through its AppDatabase (app_database.hpp).
Result<PoolHandle> open_app_database(core::App& app);

}  // namespace velto::storage
