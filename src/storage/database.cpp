/*
 * Runs SQL through sqlite3 and hands results back as owned C++ values, with failures returned as
 * text instead of thrown. A query takes a connection from the pool, prepares a statement, binds
 * parameters by position, steps it and copies each row out, so rows stay usable after the
 * statement and connection are gone. Transactions hold a plain pointer to their connection and
 * must end before it does. The pool's idle list and open count are shared between threads under
 * one mutex; a borrowed connection belongs to one holder until its destructor gives it back.
 */
#include "storage/database.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace velto::storage {

namespace {

// sqlite3_open_v2 leaves a null handle only when it cannot allocate one, hence the fixed text.
// Otherwise the message is copied at once, because SQLite owns the buffer and later calls on the
// handle may overwrite it.
std::string db_error(sqlite3* db) {
    if (db == nullptr) return "out of memory";
    return sqlite3_errmsg(db);
}

std::string decode_error(std::string_view column, std::string_view detail) {
    return fmt::format("error occurred while decoding column \"{}\": {}", column, detail);
}

std::string mismatch(std::string_view column, std::string_view wanted, const Value& v) {
    // NULL gets its own wording before types are compared. An integer read of a TEXT column "age"
    // instead ends in: mismatched types; expected INTEGER, found TEXT.
    if (std::holds_alternative<std::monostate>(v)) return decode_error(column, "unexpected null");
    return decode_error(column, fmt::format("mismatched types; expected {}, found {}", wanted, value_type_name(v)));
}

}  // namespace

// The numbers are positions in the Value variant, so reordering its alternatives means changing
// this switch and the one in Statement::bind as well.
std::string_view value_type_name(const Value& v) {
    switch (v.index()) {
        case 0: return "NULL";
        case 1: return "INTEGER";
        case 2: return "REAL";
        case 3: return "TEXT";
        default: return "BLOB";
    }
}

// ---- Row -----------------------------------------------------------------------------

const Value* Row::find(std::string_view name) const {
    // The scan stops at the shorter of the two lists, so a row built with fewer values than names
    // is not read past its end. The pointer returned points into this row and lives no longer than
    // it.
    for (std::size_t i = 0; i < names_->size() && i < values_.size(); ++i)
        if ((*names_)[i] == name) return &values_[i];
    return nullptr;
}

const Value* Row::lookup(std::string_view column, std::string& error) const {
    const Value* v = find(column);
    if (v == nullptr) error = fmt::format("no column found for name: {}", column);
    return v;
}

namespace {

Result<std::string> as_text(std::string_view col, const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return std::unexpected(mismatch(col, "TEXT", v));
}
Result<std::int64_t> as_int(std::string_view col, const Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    return std::unexpected(mismatch(col, "INTEGER", v));
}
Result<double> as_real(std::string_view col, const Value& v) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    // SQLite may hand back a whole number as INTEGER, so 3 is accepted and read as 3.0. Integers
    // beyond 2^53 in size can lose their last digits here.
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return std::unexpected(mismatch(col, "REAL", v));
}
Result<bool> as_bool(std::string_view col, const Value& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
    return std::unexpected(mismatch(col, "BOOLEAN", v));
}
Result<Blob> as_blob(std::string_view col, const Value& v) {
    if (auto* b = std::get_if<Blob>(&v)) return *b;
    return std::unexpected(mismatch(col, "BLOB", v));
}

// Turns a strict reader f into an optional one. A null pointer (no such column) and a stored NULL
// both give an empty optional, but a value of the wrong type is still an error: opt_int64 on TEXT
// fails rather than coming back empty.
template <class T, class F>
Result<std::optional<T>> optional_of(std::string_view col, const Value* v, F f) {
    if (v == nullptr || std::holds_alternative<std::monostate>(*v)) return std::optional<T>{};
    auto r = f(col, *v);
    if (!r) return std::unexpected(r.error());
    return std::optional<T>(std::move(*r));
}

}  // namespace

// Generates the strict readers by name. Unlike the optional readers they go through lookup, so a
// missing column is an error here and a misspelt name shows up at once.
#define VELTO_ROW_GET(NAME, T, FN)                       \
    Result<T> Row::NAME(std::string_view column) const { \
        std::string err;                                 \
        const Value* v = lookup(column, err);            \
        if (v == nullptr) return std::unexpected(err);   \
        return FN(column, *v);                           \
    }
VELTO_ROW_GET(text, std::string, as_text)
VELTO_ROW_GET(int64, std::int64_t, as_int)
VELTO_ROW_GET(real, double, as_real)
VELTO_ROW_GET(boolean, bool, as_bool)
VELTO_ROW_GET(blob, Blob, as_blob)
#undef VELTO_ROW_GET

Result<std::optional<std::string>> Row::opt_text(std::string_view column) const {
    return optional_of<std::string>(column, find(column), as_text);
}
Result<std::optional<std::int64_t>> Row::opt_int64(std::string_view column) const {
    return optional_of<std::int64_t>(column, find(column), as_int);
}
Result<std::optional<double>> Row::opt_real(std::string_view column) const {
    return optional_of<double>(column, find(column), as_real);
}
Result<std::optional<bool>> Row::opt_boolean(std::string_view column) const {
    return optional_of<bool>(column, find(column), as_bool);
}

namespace {
// Supplies the column label for errors of the readers by index. With two names, index 5 is
// labelled "5".
std::string index_name(const std::vector<std::string>& names, std::size_t i) {
    return i < names.size() ? names[i] : std::to_string(i);
}
}  // namespace

Result<std::string> Row::text(std::size_t index) const {
    // The bound is checked before the value is touched, and an index past the end is an error even
    // for the optional readers, which forgive only NULL.
    if (index >= values_.size()) return std::unexpected(fmt::format("column index out of bounds: {}", index));
    return as_text(index_name(*names_, index), values_[index]);
}
Result<std::int64_t> Row::int64(std::size_t index) const {
    if (index >= values_.size()) return std::unexpected(fmt::format("column index out of bounds: {}", index));
    return as_int(index_name(*names_, index), values_[index]);
}
Result<std::optional<std::string>> Row::opt_text(std::size_t index) const {
    if (index >= values_.size()) return std::unexpected(fmt::format("column index out of bounds: {}", index));
    return optional_of<std::string>(index_name(*names_, index), &values_[index], as_text);
}
Result<std::optional<std::int64_t>> Row::opt_int64(std::size_t index) const {
    if (index >= values_.size()) return std::unexpected(fmt::format("column index out of bounds: {}", index));
    return optional_of<std::int64_t>(index_name(*names_, index), &values_[index], as_int);
}

// ---- Statement -----------------------------------------------------------------------

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        // The statement held so far is finalized before its pointer is overwritten, or it would
        // leak. db_ is only copied: a Statement does not own its connection and uses it just for
        // error messages.
        if (stmt_ != nullptr) sqlite3_finalize(stmt_);
        stmt_ = std::exchange(o.stmt_, nullptr);
        db_ = o.db_;
        names_ = std::move(o.names_);
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}

std::string Statement::error_text() const { return db_error(db_); }

// The index counts from 1, and SQLite answers an index outside the statement's range with an error
// that is passed on. The cases follow the order of the Value variant; booleans arrive as integers
// because Param has already turned them into 0 or 1.
Status Statement::bind(int index, const Param& p) {
    int rc = SQLITE_OK;
    const Value& v = p.value;
    switch (v.index()) {
        case 0: rc = sqlite3_bind_null(stmt_, index); break;
        case 1: rc = sqlite3_bind_int64(stmt_, index, std::get<std::int64_t>(v)); break;
        case 2: rc = sqlite3_bind_double(stmt_, index, std::get<double>(v)); break;
        case 3: {
            const auto& s = std::get<std::string>(v);
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the Param may be
            // destroyed before the statement is stepped. The explicit length keeps text with
            // embedded zero bytes whole.
            rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default: {
            const auto& b = std::get<Blob>(v);
            // A zero-length blob must still bind as a blob, not as NULL.
            static const std::uint8_t empty = 0;
            rc = sqlite3_bind_blob64(stmt_, index, b.empty() ? &empty : b.data(), b.size(), SQLITE_TRANSIENT);
            break;
        }
    }
    if (rc != SQLITE_OK) return std::unexpected(error_text());
    return {};
}

Status Statement::bind_all(const std::vector<Param>& params) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
    // comes first. Clearing then drops values left from an earlier run.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    // This is the highest parameter number, not the count of placeholders written: a text using ?1
    // twice expects one value, and one using only ?3 expects three.
    int expected = sqlite3_bind_parameter_count(stmt_);
    if (static_cast<int>(params.size()) != expected)
        return std::unexpected(
            fmt::format("{} parameters were given but the statement expects {}", params.size(), expected));
    // The vector counts from 0 and SQLite from 1, so params[0] goes to position 1. The first
    // failure stops the loop and leaves the earlier positions bound.
    for (std::size_t i = 0; i < params.size(); ++i) {
        auto r = bind(static_cast<int>(i + 1), params[i]);
        if (!r) return r;
    }
    return {};
}

Result<bool> Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message is copied before the reset, since further calls on the connection may replace
    // it. The reset then ends the failed run so that the statement can be bound and stepped again.
    std::string err = error_text();
    sqlite3_reset(stmt_);
    return std::unexpected(std::move(err));
}

Status Statement::run() {
    for (;;) {
        auto r = step();
        if (!r) return std::unexpected(r.error());
        if (!*r) return {};
    }
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int index) const {
    const char* n = sqlite3_column_name(stmt_, index);
    return n != nullptr ? n : "";
}

Value Statement::column(int index) const {
    // The storage class is read before any value is fetched, because fetching may convert the
    // column in place and make a later type answer meaningless.
    switch (sqlite3_column_type(stmt_, index)) {
        case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(stmt_, index)};
        case SQLITE_FLOAT: return sqlite3_column_double(stmt_, index);
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
            // The length is asked for after the text pointer, since sqlite3_column_text may
            // convert the value to UTF-8 and change its size. The copy is needed because the
            // pointer dies with the next step, reset or finalize.
            int n = sqlite3_column_bytes(stmt_, index);
            return std::string(p != nullptr ? p : "", static_cast<std::size_t>(n));
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
            // For a zero-length blob SQLite returns a null pointer and a length of 0, which makes
            // an empty Blob rather than a NULL value.
            int n = sqlite3_column_bytes(stmt_, index);
            return Blob(p, p + n);
        }
        default: return std::monostate{};
    }
}

Row Statement::row() const {
    int n = column_count();
    auto* self = const_cast<Statement*>(this);
    // The name list is built on the first row and shared by the later ones, so a result of 1000
    // rows holds one copy of the names. When the column count changes a new list is made instead
    // of editing the old, because rows already handed out still point to it.
    if (!names_ || static_cast<int>(names_->size()) != n) {
        auto names = std::make_shared<std::vector<std::string>>();
        names->reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) names->push_back(column_name(i));
        self->names_ = std::move(names);
    }
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(column(i));
    return Row(names_, std::move(values));
}

// Collects rows in the order SQLite yields them. If a step fails after some rows were read, those
// rows are dropped and only the error is returned.
Result<std::vector<Row>> Statement::all() {
    std::vector<Row> rows;
    for (;;) {
        auto r = step();
        if (!r) return std::unexpected(r.error());
        if (!*r) return rows;
        rows.push_back(row());
    }
}

Result<std::optional<Row>> Statement::first() {
    auto r = step();
    if (!r) return std::unexpected(r.error());
    if (!*r) return std::optional<Row>{};
    // The row must be copied before the reset, which invalidates the column data. The reset itself
    // ends the read early, so an unfinished statement does not keep its read lock.
    Row out = row();
    sqlite3_reset(stmt_);
    return std::optional<Row>(std::move(out));
}

void Statement::reset() { sqlite3_reset(stmt_); }
void Statement::clear_bindings() { sqlite3_clear_bindings(stmt_); }

// ---- Connection ----------------------------------------------------------------------

Connection& Connection::operator=(Connection&& o) noexcept {
    if (this != &o) {
        // sqlite3_close_v2 puts off the real close while prepared statements remain, so a
        // Statement outliving its Connection can still be finalized.
        if (db_ != nullptr) sqlite3_close_v2(db_);
        db_ = std::exchange(o.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

namespace {

// SQLite's own busy wait sleeps longer the longer it has waited (up to 100 ms a try), so
// under steady writing from several threads a writer that came first keeps sleeping past
// the moments the file is free while later ones, on their first short sleeps, take it in
// turn, until the first runs out of time with "database is locked". Every waiter here
// tries again each millisecond instead, so each has the same chance at each free moment,
// up to the connection's timeout (carried in the handler's argument, in milliseconds).
int retry_while_busy(void* timeout_ms, int tries) {
    using clock = std::chrono::steady_clock;
    // SQLite calls the handler on the thread that is waiting, and a thread waits on one lock at a
    // time, so one start time per thread is enough. It restarts at try 0, the first call for each
    // new lock.
    thread_local clock::time_point since;
    if (tries == 0) since = clock::now();
    const auto limit = std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(timeout_ms));
    // Returning 0 gives up and the blocked call fails as busy; returning 1 makes SQLite try again.
    // With a timeout of 5000 the retries go on for about five seconds, and with 0 the first call
    // already gives up.
    if (clock::now() - since >= limit) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

}  // namespace

Result<Connection> Connection::open(const std::filesystem::path& file, const ConnectionOptions& options) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use one at
    // the same time. The pool keeps to this by lending each connection to one holder.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (options.create) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    Connection c(db);  // closes on every failure path below
    if (rc != SQLITE_OK) return std::unexpected(fmt::format("{} ({})", db_error(db), file.string()));
    sqlite3_busy_handler(db, retry_while_busy,
                         reinterpret_cast<void*>(static_cast<std::intptr_t>(options.busy_timeout.count())));
    sqlite3_extended_result_codes(db, 1);
    // Cascading deletes of the schema rely on this on every connection.
    if (auto r = c.execute_batch("PRAGMA foreign_keys = ON"); !r) return std::unexpected(r.error());
    if (options.wal) {
        if (auto r = c.execute_batch("PRAGMA journal_mode = WAL"); !r) return std::unexpected(r.error());
    }
    return c;
}

Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* s = nullptr;
    // The length is passed explicitly, so sql need not end in a zero byte. Text holding only white
    // space or a comment succeeds with a null statement, which is turned into an error below so
    // that callers never receive an empty one.
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &s, nullptr);
    if (rc != SQLITE_OK) {
        if (s != nullptr) sqlite3_finalize(s);
        return std::unexpected(error_text());
    }
    if (s == nullptr) return std::unexpected(std::string("empty statement"));
    return Statement(s, db_);
}

Status Connection::execute(std::string_view sql, const std::vector<Param>& params) {
    auto s = prepare(sql);
    if (!s) return std::unexpected(s.error());
    if (auto b = s->bind_all(params); !b) return b;
    return s->run();
}

Result<std::vector<Row>> Connection::query(std::string_view sql, const std::vector<Param>& params) {
    auto s = prepare(sql);
    if (!s) return std::unexpected(s.error());
    if (auto b = s->bind_all(params); !b) return std::unexpected(b.error());
    return s->all();
}

Result<std::optional<Row>> Connection::query_one(std::string_view sql, const std::vector<Param>& params) {
    auto s = prepare(sql);
    if (!s) return std::unexpected(s.error());
    if (auto b = s->bind_all(params); !b) return std::unexpected(b.error());
    return s->first();
}

// Compiles and runs one statement per pass, with tail marking where the next begins: for "A; B"
// the first pass runs A and moves p to " B". Each statement is compiled only after the previous
// one has run, so it can use a table created just before it. Earlier statements stay in effect
// after a failure unless the caller wraps the batch in a transaction.
Status Connection::execute_batch(std::string_view sql) {
    const char* p = sql.data();
    const char* end = sql.data() + sql.size();
    while (p < end) {
        sqlite3_stmt* s = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v3(db_, p, static_cast<int>(end - p), 0, &s, &tail);
        if (rc != SQLITE_OK) {
            if (s != nullptr) sqlite3_finalize(s);
            return std::unexpected(error_text());
        }
        p = tail;
        if (s == nullptr) continue;  // white space or a comment
        Statement st(s, db_);
        if (auto r = st.run(); !r) return r;
    }
    return {};
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }
// SQLite switches autocommit off at BEGIN and on again at COMMIT or ROLLBACK, including a rollback
// it makes itself after certain errors, so this shows the real state rather than what the code
// last asked for.
bool Connection::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }
std::string Connection::error_text() const { return db_error(db_); }

// ---- Transaction ---------------------------------------------------------------------

Result<Transaction> Transaction::begin(Connection& c, Mode mode) {
    auto r = c.execute_batch(mode == Mode::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    if (!r) return std::unexpected(r.error());
    // The guard stores the connection's address, so the Connection must neither move nor be
    // destroyed while it lives. Moving a PooledConnection is fine, as the Connection stays in
    // place on the heap.
    return Transaction(c);
}

Transaction::~Transaction() { rollback(); }

Status Transaction::commit() {
    if (conn_ == nullptr) return std::unexpected(std::string("transaction already finished"));
    auto r = conn_->execute_batch("COMMIT");
    if (!r) {
        // A COMMIT that fails, for instance because the file is busy, can leave the transaction
        // open, so it is ended here. The caller gets the error of the COMMIT, not that of the
        // rollback.
        rollback();
        return r;
    }
    conn_ = nullptr;
    return {};
}

// May be called repeatedly: clearing conn_ marks the guard as finished, so the destructor does
// nothing after a commit or an explicit rollback.
void Transaction::rollback() {
    if (conn_ == nullptr) return;
    // A failed statement may already have ended the transaction; only roll back a live one.
    if (conn_->in_transaction()) (void)conn_->execute_batch("ROLLBACK");
    conn_ = nullptr;
}

// ---- Pool ----------------------------------------------------------------------------

PooledConnection::~PooledConnection() {
    // A moved-from object holds null pointers and gives nothing back, so each borrowed connection
    // returns once. The handle kept here also keeps the pool alive until then.
    if (pool_ && conn_) pool_->give_back(std::move(conn_));
}

Result<PoolHandle> Pool::open(const std::filesystem::path& file, const PoolOptions& options) {
    auto pool = std::make_shared<Pool>(file, options);
    // A limit of 0 becomes 1, so the limit is never below the one connection opened here.
    if (pool->options_.max_connections == 0) pool->options_.max_connections = 1;
    auto first = Connection::open(file, options.connection);
    if (!first) return std::unexpected(first.error());
    pool->idle_.push_back(std::make_unique<Connection>(std::move(*first)));
    pool->open_count_ = 1;
    return pool;
}

Result<PooledConnection> Pool::acquire() {
    std::unique_lock lock(mutex_);
    // The deadline is fixed once, so waking up and losing the connection to another thread does
    // not extend the total wait.
    auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
    for (;;) {
        if (!idle_.empty()) {
            // Takes the connection given back last; older idle ones are used only when several are
            // needed at once.
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return PooledConnection(shared_from_this(), std::move(c));
        }
        if (open_count_ < options_.max_connections) {
            // The place is claimed before the lock is released, so other threads count it while
            // the file is being opened and the limit holds. With a limit of 10 and 9 open, this
            // caller makes it 10 and the next one waits.
            ++open_count_;
            lock.unlock();
            auto c = Connection::open(file_, options_.connection);
            if (!c) {
                lock.lock();
                // The claimed place is returned and one waiter woken, since there is now room for
                // it to try an open of its own.
                --open_count_;
                available_.notify_one();
                return std::unexpected(c.error());
            }
            return PooledConnection(shared_from_this(), std::make_unique<Connection>(std::move(*c)));
        }
        // A timeout alone is not failure: a connection or a free place may have appeared just as
        // the time ran out, and then the loop goes round once more to take it.
        if (available_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
            open_count_ >= options_.max_connections)
            return std::unexpected(std::string("pool timed out while waiting for an open connection"));
    }
}

void Pool::give_back(std::unique_ptr<Connection> c) {
    // A connection must never carry an unfinished transaction to its next user.
    if (c->in_transaction()) (void)c->execute_batch("ROLLBACK");
    {
        std::lock_guard lock(mutex_);
        // At least one is kept. (Nobody waits while any is idle: a closed one leaves room
        // for a waiter to open another.)
        if (idle_.size() < std::max<std::size_t>(options_.max_idle, 1)) {
            idle_.push_back(std::move(c));
        } else {
            // The place is freed under the lock while c keeps the connection for closing below.
            // With max_idle at 2, ten connections given back leave two idle and the count at 2.
            --open_count_;
        }
    }
    // One connection or one free place can serve one waiter, so a single wake-up is enough.
    available_.notify_one();
    // Does nothing when the connection went to the idle list, as c is then already empty.
    c.reset();  // closed outside the lock
}

Status Pool::execute(std::string_view sql, const std::vector<Param>& params) {
    auto c = acquire();
    if (!c) return std::unexpected(c.error());
    // The borrowed connection goes back when c leaves scope, after the statement has finished. Two
    // calls in a row may run on different connections, so a transaction cannot be spread over
    // them.
    return (*c)->execute(sql, params);
}

Result<std::vector<Row>> Pool::query(std::string_view sql, const std::vector<Param>& params) {
    auto c = acquire();
    if (!c) return std::unexpected(c.error());
    return (*c)->query(sql, params);
}

Result<std::optional<Row>> Pool::query_one(std::string_view sql, const std::vector<Param>& params) {
    auto c = acquire();
    if (!c) return std::unexpected(c.error());
    return (*c)->query_one(sql, params);
}

Result<std::int64_t> Pool::insert(std::string_view sql, const std::vector<Param>& params) {
    auto c = acquire();
    if (!c) return std::unexpected(c.error());
    if (auto r = (*c)->execute(sql, params); !r) return std::unexpected(r.error());
    // SQLite keeps the last row id per connection, so it is read from the same borrowed connection
    // before that goes back and another thread can insert through it.
    return (*c)->last_insert_rowid();
}

}  // namespace velto::storage
