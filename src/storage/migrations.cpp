/*
 * Brings a SQLite schema up to date from an embedded, ordered list of SQL texts. The array pairs
 * each text with a version and a description. The runner walks that list against a ledger table in
 * the same database: it creates the ledger if needed, refuses a ledger it can't reconcile with the
 * list, then applies the entries not yet recorded. The pool overload borrows one connection and
 * passes it on with the built-in list. The SQL texts build on one another, so their order in the
 * array matters as much as their content.
 */
#include "storage/migrations.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace velto::storage {

namespace {

// The texts below are frozen once released: their digests are compared at every start.
// A schema change is a new entry at the end with a higher version.

constexpr std::string_view k20250114 = R"sql(CREATE TABLE IF NOT EXISTS scheduled_tasks (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    macro_file_path TEXT NOT NULL,
    macro_name TEXT NOT NULL,
    is_active BOOLEAN NOT NULL DEFAULT 0,
    task_type TEXT NOT NULL CHECK (task_type IN ('absolute', 'relative')),
    abs_time TEXT,
    abs_start_date TEXT,
    abs_repeat BOOLEAN DEFAULT 0,
    abs_repeat_value INTEGER,
    abs_repeat_unit TEXT CHECK (abs_repeat_unit IN ('seconds', 'minutes', 'hours', 'days')),
    abs_repeat_interval INTEGER,
    abs_repeat_count INTEGER,
    abs_current_repetition INTEGER,
    rel_delay INTEGER,
    rel_repeat BOOLEAN DEFAULT 0,
    rel_repeat_interval INTEGER,
    rel_repeat_count INTEGER,
    rel_current_repetition INTEGER,
    last_execution INTEGER,
    next_execution INTEGER,
    execution_count INTEGER NOT NULL DEFAULT 0,
    failed_executions INTEGER DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_scheduled_tasks_active ON scheduled_tasks (is_active);
CREATE INDEX IF NOT EXISTS idx_scheduled_tasks_next_execution ON scheduled_tasks (next_execution);
CREATE INDEX IF NOT EXISTS idx_scheduled_tasks_created_at ON scheduled_tasks (created_at);
CREATE INDEX IF NOT EXISTS idx_scheduled_tasks_type ON scheduled_tasks (task_type);
CREATE INDEX IF NOT EXISTS idx_scheduled_tasks_abs_repeat ON scheduled_tasks (abs_repeat);
CREATE INDEX IF NOT EXISTS idx_scheduled_tasks_rel_repeat ON scheduled_tasks (rel_repeat);
CREATE TABLE IF NOT EXISTS execution_history (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    task_id TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    success BOOLEAN NOT NULL DEFAULT 1,
    execution_count INTEGER NOT NULL DEFAULT 1,
    FOREIGN KEY (task_id) REFERENCES scheduled_tasks (id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_execution_history_task_id ON execution_history (task_id);
CREATE INDEX IF NOT EXISTS idx_execution_history_timestamp ON execution_history (timestamp);
CREATE INDEX IF NOT EXISTS idx_execution_history_success ON execution_history (success);
)sql";

// Rebuilds the history table so that its rows outlive their task: the new table has no foreign key
// to scheduled_tasks, and copies the task's name and macro into each row. The LEFT JOIN keeps
// history whose task is gone, and COALESCE fills the NOT NULL columns for it, so such a row gets
// 'Unknown Task'. Ids are copied unchanged. The indexes come last because DROP TABLE removes the
// old ones and frees their names; created earlier, IF NOT EXISTS would find the old names and skip
// them.
constexpr std::string_view k20250115 = R"sql(CREATE TABLE IF NOT EXISTS execution_history_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    task_id TEXT NOT NULL,
    task_name TEXT NOT NULL,
    macro_file_path TEXT NOT NULL,
    macro_name TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    success BOOLEAN NOT NULL DEFAULT 1,
    execution_count INTEGER NOT NULL DEFAULT 1
);
INSERT INTO execution_history_new (id, task_id, task_name, macro_file_path, macro_name, timestamp, success, execution_count)
SELECT
    eh.id,
    eh.task_id,
    COALESCE(st.name, 'Unknown Task'),
    COALESCE(st.macro_file_path, 'unknown.vtq'),
    COALESCE(st.macro_name, 'unknown'),
    eh.timestamp,
    eh.success,
    eh.execution_count
FROM execution_history eh
LEFT JOIN scheduled_tasks st ON eh.task_id = st.id;
DROP TABLE execution_history;
ALTER TABLE execution_history_new RENAME TO execution_history;
CREATE INDEX IF NOT EXISTS idx_execution_history_task_id ON execution_history (task_id);
CREATE INDEX IF NOT EXISTS idx_execution_history_timestamp ON execution_history (timestamp);
CREATE INDEX IF NOT EXISTS idx_execution_history_success ON execution_history (success);
CREATE INDEX IF NOT EXISTS idx_execution_history_task_name ON execution_history (task_name);
CREATE INDEX IF NOT EXISTS idx_execution_history_macro_file ON execution_history (macro_file_path);
)sql";

// The UNIQUE key column is what the settings code relies on for its upsert and its INSERT OR
// REPLACE. The seed rows use OR IGNORE, so a key that is already present keeps its value.
// strftime('%s') gives whole seconds, multiplied by 1000 to store milliseconds: 1700000000 becomes
// 1700000000000.
constexpr std::string_view k20250120 = R"sql(CREATE TABLE IF NOT EXISTS app_settings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key TEXT UNIQUE NOT NULL,
    value TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_app_settings_key ON app_settings (key);
INSERT OR IGNORE INTO app_settings (key, value, created_at, updated_at) VALUES
    ('autoSave.mode', 'auto', CAST(strftime('%s', 'now') AS INTEGER) * 1000, CAST(strftime('%s', 'now') AS INTEGER) * 1000),
    ('autoSave.duration', 'short', CAST(strftime('%s', 'now') AS INTEGER) * 1000, CAST(strftime('%s', 'now') AS INTEGER) * 1000),
    ('locale', 'fr', CAST(strftime('%s', 'now') AS INTEGER) * 1000, CAST(strftime('%s', 'now') AS INTEGER) * 1000),
    ('theme', 'dark', CAST(strftime('%s', 'now') AS INTEGER) * 1000, CAST(strftime('%s', 'now') AS INTEGER) * 1000);
)sql";

// Adds rows only, so it needs the app_settings table from the entry before it. The flag and the
// number are stored as text ('true', '300') because the value column is TEXT for every setting.
constexpr std::string_view k20250121 = R"sql(INSERT OR IGNORE INTO app_settings (key, value, created_at, updated_at) VALUES
    ('progressive.enabled', 'true', CAST(strftime('%s', 'now') AS INTEGER) * 1000, CAST(strftime('%s', 'now') AS INTEGER) * 1000),
    ('progressive.duration', '300', CAST(strftime('%s', 'now') AS INTEGER) * 1000, CAST(strftime('%s', 'now') AS INTEGER) * 1000),
    ('progressive.easing', 'ease-out', CAST(strftime('%s', 'now') AS INTEGER) * 1000, CAST(strftime('%s', 'now') AS INTEGER) * 1000);
)sql";

// Deleting a macro cascades to its actions, and deleting a folder to its subfolders, as long as
// the connection enforces foreign keys. macros.folder_id has no such key, so deleting a folder
// leaves the macros that name it in place. The index on (macro_id, position) lets the actions of
// one macro be read in order without a sort.
constexpr std::string_view k20250122 = R"sql(CREATE TABLE IF NOT EXISTS macros (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    last_opened INTEGER,
    is_favorite BOOLEAN NOT NULL DEFAULT 0,
    folder_id TEXT,
    version INTEGER NOT NULL DEFAULT 1,
    tags TEXT NOT NULL DEFAULT '',
    execution_count INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS macro_actions (
    id TEXT PRIMARY KEY NOT NULL,
    macro_id TEXT NOT NULL,
    action_type TEXT NOT NULL,
    category TEXT,
    parameters TEXT NOT NULL,
    description TEXT,
    repeat_count INTEGER,
    position INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (macro_id) REFERENCES macros (id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS macro_folders (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    parent_id TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (parent_id) REFERENCES macro_folders (id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_macros_name ON macros (name);
CREATE INDEX IF NOT EXISTS idx_macros_created_at ON macros (created_at);
CREATE INDEX IF NOT EXISTS idx_macros_last_opened ON macros (last_opened);
CREATE INDEX IF NOT EXISTS idx_macros_folder_id ON macros (folder_id);
CREATE INDEX IF NOT EXISTS idx_macros_is_favorite ON macros (is_favorite);
CREATE INDEX IF NOT EXISTS idx_macro_actions_macro_id ON macro_actions (macro_id);
CREATE INDEX IF NOT EXISTS idx_macro_actions_position ON macro_actions (macro_id, position);
CREATE INDEX IF NOT EXISTS idx_macro_actions_type ON macro_actions (action_type);
CREATE INDEX IF NOT EXISTS idx_macro_folders_parent_id ON macro_folders (parent_id);
CREATE INDEX IF NOT EXISTS idx_macro_folders_name ON macro_folders (name);
)sql";

// ADD COLUMN has no IF NOT EXISTS form in SQLite, so running this text twice would fail on a
// duplicate column; the ledger is what keeps it to a single run. A NOT NULL column added this way
// needs a non-null default, which existing macros then take.
constexpr std::string_view k20250123 = R"sql(ALTER TABLE macros ADD COLUMN icon_name TEXT NOT NULL DEFAULT 'DocumentIcon';
ALTER TABLE macros ADD COLUMN icon_color TEXT NOT NULL DEFAULT 'blue';
)sql";

// The index is not unique, so two macros may hold the same shortcut as far as the database is
// concerned. NULL stands for a macro without one.
constexpr std::string_view k20250124 = R"sql(ALTER TABLE macros ADD COLUMN shortcut TEXT DEFAULT NULL;
CREATE INDEX IF NOT EXISTS idx_macros_shortcut ON macros (shortcut);
)sql";

// Existing macros become enabled and get 'debounce'. execution_mode has no NOT NULL, so a reader
// must still expect NULL there.
constexpr std::string_view k20250125 = R"sql(ALTER TABLE macros ADD COLUMN is_enabled BOOLEAN NOT NULL DEFAULT TRUE;
ALTER TABLE macros ADD COLUMN execution_mode TEXT DEFAULT 'debounce';
)sql";

// These tables are dropped again by 20260928, but the text has to stay: databases that already ran
// it have its digest in their ledger, and the two entries after it alter the scripts table. An
// edge disappears with its script or with the node at either end, through the cascades.
constexpr std::string_view k20260924 = R"sql(CREATE TABLE IF NOT EXISTS scripts (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    entry_node_id TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    last_opened INTEGER,
    is_favorite BOOLEAN NOT NULL DEFAULT 0,
    folder_id TEXT,
    version INTEGER NOT NULL DEFAULT 1,
    tags TEXT NOT NULL DEFAULT '',
    execution_count INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS script_nodes (
    id TEXT PRIMARY KEY NOT NULL,
    script_id TEXT NOT NULL,
    node_type TEXT NOT NULL,
    parameters TEXT NOT NULL DEFAULT '{}',
    position_x REAL NOT NULL DEFAULT 0,
    position_y REAL NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    FOREIGN KEY (script_id) REFERENCES scripts (id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS script_edges (
    id TEXT PRIMARY KEY NOT NULL,
    script_id TEXT NOT NULL,
    source_node_id TEXT NOT NULL,
    source_handle TEXT NOT NULL DEFAULT 'next',
    target_node_id TEXT NOT NULL,
    target_handle TEXT NOT NULL DEFAULT 'in',
    edge_kind TEXT NOT NULL DEFAULT 'control',
    FOREIGN KEY (script_id) REFERENCES scripts (id) ON DELETE CASCADE,
    FOREIGN KEY (source_node_id) REFERENCES script_nodes (id) ON DELETE CASCADE,
    FOREIGN KEY (target_node_id) REFERENCES script_nodes (id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS script_variables (
    id TEXT PRIMARY KEY NOT NULL,
    script_id TEXT NOT NULL,
    name TEXT NOT NULL,
    var_type TEXT NOT NULL,
    scope TEXT NOT NULL DEFAULT 'execution',
    default_value TEXT,
    FOREIGN KEY (script_id) REFERENCES scripts (id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_scripts_name ON scripts (name);
CREATE INDEX IF NOT EXISTS idx_scripts_folder_id ON scripts (folder_id);
CREATE INDEX IF NOT EXISTS idx_script_nodes_script_id ON script_nodes (script_id);
CREATE INDEX IF NOT EXISTS idx_script_edges_script_id ON script_edges (script_id);
CREATE INDEX IF NOT EXISTS idx_script_edges_source ON script_edges (source_node_id);
CREATE INDEX IF NOT EXISTS idx_script_edges_target ON script_edges (target_node_id);
CREATE INDEX IF NOT EXISTS idx_script_variables_script_id ON script_variables (script_id);
)sql";

// Works only between the entry that creates scripts and the one that drops it, so its place in the
// list is fixed.
constexpr std::string_view k20260925 = R"sql(ALTER TABLE scripts ADD COLUMN shortcut TEXT;
ALTER TABLE scripts ADD COLUMN execution_mode TEXT NOT NULL DEFAULT 'debounce';
)sql";

constexpr std::string_view k20260926 = R"sql(ALTER TABLE scripts ADD COLUMN icon_name TEXT NOT NULL DEFAULT 'KivoIcon';
ALTER TABLE scripts ADD COLUMN icon_color TEXT NOT NULL DEFAULT 'blue';
ALTER TABLE scripts ADD COLUMN is_enabled BOOLEAN NOT NULL DEFAULT 1;
)sql";

// Both columns are nullable, so actions stored before this have NULL for a graph position. They
// are separate from the integer position column, which still gives the order of the actions.
constexpr std::string_view k20260927 = R"sql(ALTER TABLE macro_actions ADD COLUMN position_x REAL;
ALTER TABLE macro_actions ADD COLUMN position_y REAL;
)sql";

// Tables that refer to others go first: script_edges points at script_nodes and scripts, and
// script_nodes at scripts. With foreign keys enforced, SQLite deletes a table's rows before
// dropping it, so parents first would set off the cascades. The indexes vanish with their tables.
constexpr std::string_view k20260928 = R"sql(DROP TABLE IF EXISTS script_variables;
DROP TABLE IF EXISTS script_edges;
DROP TABLE IF EXISTS script_nodes;
DROP TABLE IF EXISTS scripts;
)sql";

// SQLite refuses to drop a column that is indexed or part of a key; description is neither. The
// stored descriptions are lost for good.
constexpr std::string_view k20260929 = R"sql(ALTER TABLE macros DROP COLUMN description;
)sql";

// The default of 1 keeps the actions of existing macros enabled.
constexpr std::string_view k20260930 = R"sql(ALTER TABLE macro_actions ADD COLUMN is_enabled BOOLEAN NOT NULL DEFAULT 1;
)sql";

// UNIQUE on name makes a second variable of the same name fail on insert. The comparison is
// case-sensitive by default, so 'Count' and 'count' can both exist.
constexpr std::string_view k20261001 = R"sql(CREATE TABLE IF NOT EXISTS global_variables (
    id TEXT PRIMARY KEY NOT NULL,
    name TEXT NOT NULL UNIQUE,
    value TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_global_variables_name ON global_variables (name);
)sql";

// Macros saved before this hold NULL here.
constexpr std::string_view k20261002 = R"sql(ALTER TABLE macros ADD COLUMN graph_json TEXT;
)sql";

// All five columns are nullable, so older history rows simply hold NULL. The insert in the task
// repository names each of them and fails on a database without this entry.
constexpr std::string_view k20261003 = R"sql(ALTER TABLE execution_history ADD COLUMN error_message TEXT;
ALTER TABLE execution_history ADD COLUMN failed_action_id TEXT;
ALTER TABLE execution_history ADD COLUMN failed_action_index INTEGER;
ALTER TABLE execution_history ADD COLUMN error_category TEXT;
ALTER TABLE execution_history ADD COLUMN successful_action_count INTEGER;
)sql";

// Steps hang off a history row, so that row must be inserted first and its id passed on; deleting
// it cascades to the steps. This must follow 20250115, which replaces the execution_history table
// referred to here.
constexpr std::string_view k20261004 = R"sql(CREATE TABLE IF NOT EXISTS execution_steps (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    execution_id INTEGER NOT NULL,
    step_index INTEGER NOT NULL,
    node_id TEXT NOT NULL,
    edge_id TEXT,
    status TEXT NOT NULL,
    error_message TEXT,
    timestamp INTEGER NOT NULL,
    FOREIGN KEY (execution_id) REFERENCES execution_history (id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_execution_steps_execution_id ON execution_steps (execution_id);
)sql";

// The statistics read only these columns of the rows in a time window, or per macro name:
// covering indexes let them count without visiting the table.
constexpr std::string_view k20261006 =
    R"sql(CREATE INDEX IF NOT EXISTS idx_execution_history_timestamp_outcome ON execution_history (timestamp, success, error_category, macro_name);
CREATE INDEX IF NOT EXISTS idx_execution_history_macro_name_timestamp ON execution_history (macro_name, timestamp, success);
)sql";

// run_migrations takes these in array order and doesn't sort them, so a new entry belongs at the
// end. Placed in the middle, it would run in its place on a new database but after the later
// entries on one that already has them. Gaps between versions are fine, as 20261004 to 20261006
// shows; a version used twice fails on the ledger's primary key. The description is stored in the
// ledger but not compared later, unlike the SQL.
constexpr Migration kMigrations[] = {
    {20250114, "create scheduler tables", k20250114},
    {20250115, "decouple execution history", k20250115},
    {20250120, "create app settings table", k20250120},
    {20250121, "add progressive settings", k20250121},
    {20250122, "create macro tables", k20250122},
    {20250123, "add icon fields to macros", k20250123},
    {20250124, "add shortcut to macros", k20250124},
    {20250125, "add is enabled to macros", k20250125},
    {20260924, "create script graph tables", k20260924},
    {20260925, "add shortcut to scripts", k20260925},
    {20260926, "add icon and enabled to scripts", k20260926},
    {20260927, "add graph position to macro actions", k20260927},
    {20260928, "drop script graph tables", k20260928},
    {20260929, "drop description from macros", k20260929},
    {20260930, "add is enabled to macro actions", k20260930},
    {20261001, "create global variables", k20261001},
    {20261002, "add graph json to macros", k20261002},
    {20261003, "add error fields to execution history", k20261003},
    {20261004, "create execution steps", k20261004},
    {20261006, "add statistics indexes to execution history", k20261006},
};

// Used for failures of the ledger, the connection or the transaction. A failure in a migration's
// own SQL gets a message with its version instead.
std::string ledger_error(const std::string& e) { return "while executing migrations: " + e; }

}  // namespace

// The span points at a static array, so it stays valid for the whole run of the program.
std::span<const Migration> migrations() { return kMigrations; }

// Checks the ledger as a whole first, then goes through the list. Each migration commits by
// itself, so an error part way leaves the earlier ones applied, and the next call resumes at the
// one that failed. A second call on an up-to-date database changes no schema.
Status run_migrations(Connection& conn, std::span<const Migration> list) {
    auto created = conn.execute_batch(fmt::format(R"sql(CREATE TABLE IF NOT EXISTS {} (
    version BIGINT PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    success BOOLEAN NOT NULL,
    checksum BLOB NOT NULL,
    execution_time BIGINT NOT NULL
))sql",
                                                  kLedgerTable));
    if (!created) return std::unexpected(ledger_error(created.error()));

    // Rows written below always carry success TRUE, so a false one did not come from this
    // function. It stops the run before any migration, and the lowest such version is the one
    // reported.
    auto dirty =
        conn.query_one(fmt::format("SELECT version FROM {} WHERE success = false ORDER BY version LIMIT 1", kLedgerTable));
    if (!dirty) return std::unexpected(ledger_error(dirty.error()));
    // The outer result says whether the query worked, the inner optional whether a row was found.
    // No row is the normal case.
    if (*dirty) {
        auto v = (*dirty)->int64("version");
        if (!v) return std::unexpected(ledger_error(v.error()));
        return std::unexpected(
            fmt::format("migration {} is partially applied; fix and remove row from `{}` table", *v, kLedgerTable));
    }

    // Loads the ledger into a map once, taken before the loop below and not updated by it.
    auto rows = conn.query(fmt::format("SELECT version, checksum FROM {} ORDER BY version", kLedgerTable));
    if (!rows) return std::unexpected(ledger_error(rows.error()));
    std::map<std::int64_t, Blob> applied;
    for (const auto& r : *rows) {
        auto v = r.int64("version");
        if (!v) return std::unexpected(ledger_error(v.error()));
        auto c = r.blob("checksum");
        if (!c) return std::unexpected(ledger_error(c.error()));
        applied.emplace(*v, std::move(*c));
    }

    // Every recorded version must be in the list. A database already at 20261006, opened with a
    // list ending at 20261004, is refused here before anything is run on it.
    for (const auto& [version, _] : applied) {
        bool known = std::any_of(list.begin(), list.end(), [v = version](const Migration& m) { return m.version == v; });
        if (!known)
            return std::unexpected(
                fmt::format("migration {} was previously applied but is missing in the resolved migrations", version));
    }

    for (const auto& m : list) {
        // The digest is needed for applied and pending entries alike: the first compare it, the
        // second store it. It covers the exact bytes of the text, so even an added space changes
        // it.
        const Sha384Digest digest = sha384(m.sql);
        Blob checksum(digest.begin(), digest.end());
        // A match skips the entry. A difference stops the run, but only when the loop gets this
        // far, so pending entries earlier in the list are already committed by then.
        if (auto it = applied.find(m.version); it != applied.end()) {
            if (it->second != checksum)
                return std::unexpected(fmt::format("migration {} was previously applied but has been modified", m.version));
            continue;
        }

        // Timed from before the transaction begins until after it commits, so the stored time
        // includes the commit.
        auto start = std::chrono::steady_clock::now();
        {
            // The statements and the ledger row share one transaction. Recorded separately, a
            // crash in between could leave a column added but not recorded, and the next start
            // would fail on adding it again. Each early return in this block leaves before the
            // commit.
            auto tx = Transaction::begin(conn);
            if (!tx) return std::unexpected(ledger_error(tx.error()));
            if (auto r = conn.execute_batch(m.sql); !r)
                return std::unexpected(fmt::format("while executing migration {}: {}", m.version, r.error()));
            // The -1 holds the place of the time, which isn't known until the commit is over. If
            // the update below never happens the row keeps -1, and the migration still counts as
            // applied because execution_time is not read here.
            auto recorded =
                conn.execute(fmt::format("INSERT INTO {} (version, description, success, checksum, execution_time) "
                                         "VALUES (?, ?, TRUE, ?, -1)",
                                         kLedgerTable),
                             {m.version, m.description, checksum});
            if (!recorded) return std::unexpected(ledger_error(recorded.error()));
            if (auto c = tx->commit(); !c) return std::unexpected(ledger_error(c.error()));
        }
        // Stored in nanoseconds: a run of 2.5 ms is recorded as 2500000.
        auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        auto timed = conn.execute(fmt::format("UPDATE {} SET execution_time = ? WHERE version = ?", kLedgerTable),
                                  {static_cast<std::int64_t>(elapsed.count()), m.version});
        // By now the migration is committed, so an error here ends this call, but the next one
        // skips that entry and goes on.
        if (!timed) return std::unexpected(ledger_error(timed.error()));
    }
    return {};
}

// Everything runs on the one acquired connection, which the transactions need: a statement sent
// through another connection would fall outside them.
Status run_migrations(Pool& pool) {
    auto conn = pool.acquire();
    if (!conn) return std::unexpected(ledger_error(conn.error()));
    return run_migrations(**conn, migrations());
}

}  // namespace velto::storage
