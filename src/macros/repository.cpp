/*
 * Reads and writes macros and their action rows in SQL, each function ending in _with_pool working
 * on a pool given to it. Those touching one macro row in one statement run it straight on the
 * pool; those that need several statements to agree take one connection and hold a transaction on
 * it, so each write is committed whole and each read sees one state. Failures travel back as error
 * texts in the Result. The functions at the end run the same work on the application's shared
 * pool. A macro's action count is worked out while reading: the number of its rows, or the graph's
 * nodes if it has none.
 */
#include "macros/repository.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "core/app.hpp"
#include "core/text.hpp"
#include "macros/row_reading.hpp"
#include "macros/shared_pool.hpp"
#include "storage/util.hpp"

namespace velto::macros::repository {

namespace {

// The 16 columns stand in the order macro_params binds them, and the two must change together. A
// new column also has to go into kReplaceMacro and the statements of update_macro_with_pool and
// duplicate_macro_with_pool, which spell out their own lists. actions_count is left out because it
// is worked out on reading.
constexpr std::string_view kInsertMacro =
    "INSERT INTO macros (id, name, created_at, updated_at, last_opened, is_favorite, is_enabled, folder_id, "
    "version, tags, execution_count, icon_name, icon_color, shortcut, execution_mode, graph_json) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Same columns and order as kInsertMacro, so both take macro_params. The difference shows when the
// id is already stored: this one puts the new row in place of the old, where the plain insert
// fails.
constexpr std::string_view kReplaceMacro =
    "INSERT OR REPLACE INTO macros (id, name, created_at, updated_at, last_opened, is_favorite, is_enabled, "
    "folder_id, version, tags, execution_count, icon_name, icon_color, shortcut, execution_mode, graph_json) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr std::string_view kInsertAction =
    "INSERT INTO macro_actions (id, macro_id, action_type, category, parameters, description, repeat_count, "
    "position, position_x, position_y, is_enabled, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr std::string_view kDeleteActions = "DELETE FROM macro_actions WHERE macro_id = ?";

std::vector<storage::Param> macro_params(const Macro& m) {
    // Values are matched to the placeholders by position alone: two neighbours of the same type,
    // such as icon_name and icon_color, could be swapped here without any error from the database.
    return {m.id,         m.name,      m.created_at,     m.updated_at, m.last_opened,     m.is_favorite,
            m.is_enabled, m.folder_id, m.version,        m.tags,       m.execution_count, m.icon_name,
            m.icon_color, m.shortcut,  m.execution_mode, m.graph_json};
}

// Inserts the rows in list order with one prepared statement. Each row goes under
// `macro_id`: a row must never land in, or be taken from, another macro by a save of this one.
Result<void> insert_actions(storage::Connection& c, const std::string& macro_id, const std::vector<MacroAction>& actions) {
    // An empty list is a valid save: nothing is prepared and the macro simply has no action rows.
    if (actions.empty()) return {};
    auto stmt = c.prepare(kInsertAction);
    if (!stmt) return std::unexpected(stmt.error());
    for (const auto& a : actions) {
        // The second value is the macro_id argument, not a.macro_id, so whatever owner the record
        // names is ignored. The position is stored as given, not renumbered from the list order,
        // and later reads sort by it.
        auto bound = stmt->bind_all({a.id, macro_id, a.action_type, a.category, a.parameters, a.description, a.repeat_count,
                                     a.position, a.position_x, a.position_y, a.is_enabled, a.created_at, a.updated_at});
        if (!bound) return std::unexpected(bound.error());
        auto ran = stmt->run();
        if (!ran) return std::unexpected(ran.error());
        // The statement has to be reset after its run before the next round can bind new values to
        // it.
        stmt->reset();
    }
    return {};
}

Result<void> replace_actions(storage::Connection& c, const std::string& macro_id, const std::vector<MacroAction>& actions) {
    // Needs a transaction opened by the caller: between the delete and the last insert the macro
    // has only part of its rows, and a failed insert must not leave it that way. The delete comes
    // first, otherwise the new rows would join the old ones. With an empty list this just removes
    // all rows.
    auto del = c.execute(kDeleteActions, {macro_id});
    if (!del) return std::unexpected(del.error());
    return insert_actions(c, macro_id, actions);
}

// Sorted in place: a second list of this size would cost more than the sort.
std::vector<Macro> newest_first(std::vector<Macro> list) {
    // The id settles equal times, so the order is the same on each call. Rows (b, 200), (a, 200)
    // and (c, 300) come out as c, a, b.
    std::sort(list.begin(), list.end(), [](const Macro& a, const Macro& b) {
        if (a.updated_at != b.updated_at) return a.updated_at > b.updated_at;
        return a.id < b.id;
    });
    return list;
}

}  // namespace

// ---- With a pool ---------------------------------------------------------------------

namespace {

// get_macro_with_actions_with_pool, the action rows handed to `read_actions(conn, count)`
// (which answers the error text of the read, or nothing) and counted by `actions_read()`.
template <class ReadActions, class Count>
Result<Macro> read_macro_and_actions(const storage::PoolHandle& pool, const std::string& macro_id, ReadActions read_actions,
                                     Count actions_read) {
    // Holds what both readers of a single macro share; they differ only in where the action rows
    // are put. The connection and the snapshot live until the function returns, so read_actions
    // runs inside them. Nothing is written, hence no commit.
    auto conn = pool->acquire();
    if (!conn) return std::unexpected(conn.error());
    // Both queries read one snapshot, so a save committing between them cannot pair this
    // macro row with the action rows of another version.
    auto snapshot = storage::Transaction::begin(**conn, storage::Transaction::Mode::Deferred);
    if (!snapshot) return std::unexpected(snapshot.error());
    auto row = (*conn)->query_one("SELECT * FROM macros WHERE id = ?", {macro_id});
    if (!row) return std::unexpected(row.error());
    // A query that worked but found no row is told apart from a failed one: the outer check
    // carries the database's error, this one the missing macro.
    if (!*row) return std::unexpected(std::string("Macro not found"));
    auto macro = rows::read_macro(**row, rows::macro_layout((*row)->names()));
    if (!macro) return std::unexpected(macro.error());

    // The count, from the index alone, sizes the list of a large macro once.
    auto count = (*conn)->query_one("SELECT COUNT(*) FROM macro_actions WHERE macro_id = ?", {macro_id});
    if (!count) return std::unexpected(count.error());
    // Only a hint for reserving memory. It stays 0 when the count gives no row, no integer or
    // nothing above zero, and the read that follows does not depend on it.
    std::int64_t expected = 0;
    if (*count)
        if (auto n = (*count)->int64(std::size_t{0}); n && *n > 0) expected = *n;
    if (auto error = read_actions(**conn, static_cast<std::size_t>(expected))) return std::unexpected(std::move(*error));

    // Asked only now, after read_actions has filled its container; the reported count is thus the
    // rows really read and not the hint above.
    const std::size_t read = actions_read();
    // With 3 rows read the count is 3 whatever the graph holds; with none it comes from the nodes
    // in graph_json, so a macro stored only as a graph doesn't show as empty.
    macro->actions_count = read == 0 ? count_graph_nodes(macro->graph_json) : static_cast<std::int64_t>(read);
    return macro;
}

constexpr std::string_view kActionsQuery = "SELECT * FROM macro_actions WHERE macro_id = ? ORDER BY position";

}  // namespace

Result<MacroWithActions> get_macro_with_actions_with_pool(const storage::PoolHandle& pool, const std::string& macro_id) {
    // Declared outside the call because both lambdas work on it by reference: the first fills it,
    // the second reports its size afterwards.
    std::vector<MacroAction> actions;
    auto macro = read_macro_and_actions(
        pool, macro_id,
        [&](storage::Connection& conn, std::size_t expected) -> std::optional<std::string> {
            auto read = rows::query_actions(conn, kActionsQuery, {macro_id}, expected);
            if (!read) return std::move(read.error());
            actions = std::move(*read);
            // Here an empty optional means success; a text would end the read with that error.
            return std::nullopt;
        },
        [&] { return actions.size(); });
    if (!macro) return std::unexpected(macro.error());
    return MacroWithActions{std::move(*macro), std::move(actions)};
}

Result<MacroWithActionTable> get_macro_with_action_table_with_pool(const storage::PoolHandle& pool,
                                                                   const std::string& macro_id) {
    // Filled row by row as the query runs, so no full list of MacroAction records exists beside
    // the table; that is the gain over get_macro_with_actions_with_pool for large macros.
    models::ActionTable actions;
    auto macro = read_macro_and_actions(
        pool, macro_id,
        [&](storage::Connection& conn, std::size_t expected) {
            actions.reserve(expected);
            // add answers false when the texts no longer fit the table's addressing, and the last
            // argument is the message for that case. Without it a reply could go out with rows
            // missing.
            return rows::for_each_action(
                conn, kActionsQuery, {macro_id}, [&](const MacroAction& a) { return actions.add(a); },
                "the texts of the actions outgrow a reply");
        },
        [&] { return actions.size(); });
    if (!macro) return std::unexpected(macro.error());
    return MacroWithActionTable{std::move(*macro), std::move(actions)};
}

Result<std::string> save_macro_with_actions_with_pool(const storage::PoolHandle& pool, const Macro& macro,
                                                      const std::vector<MacroAction>& actions) {
    auto conn = pool->acquire();
    if (!conn) return std::unexpected(conn.error());
    // Covers the macro row and its actions together: each error below returns before the commit,
    // so a new macro row is never committed with the old actions or with half of the new ones.
    auto tx = storage::Transaction::begin(**conn);
    if (!tx) return std::unexpected(tx.error());
    // Replacing the row deletes the old one, and its action rows with it by the cascade;
    // the explicit delete keeps the save whole even where that cascade is not in force.
    if (auto r = (*conn)->execute(kReplaceMacro, macro_params(macro)); !r) return std::unexpected(r.error());
    if (auto r = replace_actions(**conn, macro.id, actions); !r) return std::unexpected(r.error());
    if (auto r = tx->commit(); !r) return std::unexpected(r.error());
    return macro.id;
}

Result<std::string> create_macro_with_pool(const storage::PoolHandle& pool, const Macro& macro) {
    // Writes the macro row alone; the actions are saved separately. An id that is already stored
    // is an error here and leaves the existing macro untouched.
    if (auto r = pool->execute(kInsertMacro, macro_params(macro)); !r) return std::unexpected(r.error());
    return macro.id;
}

Result<void> update_macro_with_pool(const storage::PoolHandle& pool, const Macro& m) {
    // created_at is not among the columns, so the stored creation time survives whatever the
    // record says. updated_at is taken from the record, unlike the icon and shortcut updates,
    // which stamp the current time themselves. The id is bound last because its placeholder stands
    // in the WHERE clause, so macro_params can't be used here. The action rows are not touched,
    // and an id without a row changes nothing yet returns success.
    auto r = pool->execute(
        "UPDATE macros SET name = ?, updated_at = ?, last_opened = ?, is_favorite = ?, is_enabled = ?, folder_id = ?, "
        "version = ?, tags = ?, execution_count = ?, icon_name = ?, icon_color = ?, shortcut = ?, execution_mode = ?, "
        "graph_json = ? WHERE id = ?",
        {m.name, m.updated_at, m.last_opened, m.is_favorite, m.is_enabled, m.folder_id, m.version, m.tags, m.execution_count,
         m.icon_name, m.icon_color, m.shortcut, m.execution_mode, m.graph_json, m.id});
    if (!r) return std::unexpected(r.error());
    return {};
}

Result<void> delete_macro_with_pool(const storage::PoolHandle& pool, const std::string& macro_id) {
    auto conn = pool->acquire();
    if (!conn) return std::unexpected(conn.error());
    // Both deletes are committed as one, so a failure of the second cannot leave a macro stripped
    // of its actions. An id that is not stored deletes nothing and still succeeds.
    auto tx = storage::Transaction::begin(**conn);
    if (!tx) return std::unexpected(tx.error());
    // The cascade removes the action rows too; deleting them first means no action row can
    // outlive its macro even on a connection without foreign keys.
    if (auto r = (*conn)->execute(kDeleteActions, {macro_id}); !r) return std::unexpected(r.error());
    if (auto r = (*conn)->execute("DELETE FROM macros WHERE id = ?", {macro_id}); !r) return std::unexpected(r.error());
    if (auto r = tx->commit(); !r) return std::unexpected(r.error());
    return {};
}

Result<std::string> duplicate_macro_with_pool(const storage::PoolHandle& pool, const std::string& macro_id,
                                              const std::string& duplicate_name) {
    // Trimmed and checked before a connection is taken: "  Copy " is stored as "Copy", and a name
    // of blanks alone is refused without touching the database.
    std::string name(core::trim_unicode_whitespace(duplicate_name));
    if (name.empty()) return std::unexpected(std::string("Duplicate macro name cannot be empty"));
    std::string new_id = storage::new_uuid_v4();
    // Taken once and used for the macro and all its actions, so the copy has one creation time
    // throughout, equal to its update time.
    std::int64_t now = storage::now_ms();

    auto conn = pool->acquire();
    if (!conn) return std::unexpected(conn.error());
    auto tx = storage::Transaction::begin(**conn);
    if (!tx) return std::unexpected(tx.error());
    // The row is copied inside the database, with the first four placeholders replacing id, name
    // and both times. Use-related values start afresh: never opened, not a favorite, run 0 times.
    // The shortcut is cleared so that the copy does not claim the same keys as its source. The
    // rest, graph_json included, is carried over unchanged.
    auto inserted = (*conn)->execute(
        "INSERT INTO macros (id, name, created_at, updated_at, last_opened, is_favorite, is_enabled, folder_id, "
        "version, tags, execution_count, icon_name, icon_color, shortcut, execution_mode, graph_json) "
        "SELECT ?, ?, ?, ?, NULL, 0, is_enabled, folder_id, version, tags, 0, icon_name, icon_color, NULL, "
        "execution_mode, graph_json FROM macros WHERE id = ?",
        {new_id, name, now, now, macro_id});
    if (!inserted) return std::unexpected(inserted.error());
    // An unknown source id makes the SELECT yield no row, which is no error to the database; only
    // the change count, 0 instead of 1, reveals it. It must be read before another statement
    // writes on this connection.
    if ((*conn)->changes() != 1) return std::unexpected(std::string("Macro not found"));

    // The copies keep the source's content and order; they get their own ids and times.
    auto copies =
        rows::query_actions(**conn, "SELECT * FROM macro_actions WHERE macro_id = ? ORDER BY position", {macro_id});
    if (!copies) return std::unexpected(copies.error());
    for (auto& a : *copies) {
        a.id = storage::new_uuid_v4();
        a.macro_id = new_id;
        a.created_at = now;
        a.updated_at = now;
    }
    if (auto r = insert_actions(**conn, new_id, *copies); !r) return std::unexpected(r.error());
    if (auto r = tx->commit(); !r) return std::unexpected(r.error());
    return new_id;
}

Result<void> update_macro_icon_with_pool(const storage::PoolHandle& pool, const std::string& macro_id,
                                         const std::string& icon_name, const std::string& icon_color) {
    // Setting updated_at also moves the macro to the front of the list that
    // get_all_macros_with_pool returns.
    auto r = pool->execute("UPDATE macros SET icon_name = ?, icon_color = ?, updated_at = ? WHERE id = ?",
                           {icon_name, icon_color, storage::now_ms(), macro_id});
    if (!r) return std::unexpected(r.error());
    return {};
}

Result<void> update_macro_shortcut_with_pool(const storage::PoolHandle& pool, const UpdateShortcutParams& params) {
    // Both columns are written on each call. A caller changing only the shortcut must therefore
    // pass the current execution mode too, or a different stored mode is replaced by the default.
    auto r =
        pool->execute("UPDATE macros SET shortcut = ?, execution_mode = ?, updated_at = ? WHERE id = ?",
                      {params.shortcut, params.execution_mode.value_or("debounce"), storage::now_ms(), params.macro_id});
    if (!r) return std::unexpected(r.error());
    return {};
}

Result<std::vector<Macro>> get_all_macros_with_pool(const storage::PoolHandle& pool) {
    auto conn = pool->acquire();
    if (!conn) return std::unexpected(conn.error());
    // One snapshot for the count and the rows; the count sizes the list once, since growing
    // a list of large records step by step costs more than the query.
    auto snapshot = storage::Transaction::begin(**conn, storage::Transaction::Mode::Deferred);
    if (!snapshot) return std::unexpected(snapshot.error());
    auto total = (*conn)->query_one("SELECT COUNT(*) FROM macros");
    if (!total) return std::unexpected(total.error());
    // Action rows are counted in one grouped pass rather than by a query per macro. The LEFT JOIN
    // keeps macros that have no action rows, and COALESCE turns their missing count into 0. Since
    // the grouping gives at most one row per macro_id, each macro appears exactly once and the
    // total read above matches the rows to come.
    auto stmt = (*conn)->prepare(
        "SELECT m.*, COALESCE(c.actions_count, 0) AS actions_count FROM macros m "
        "LEFT JOIN (SELECT macro_id, COUNT(*) AS actions_count FROM macro_actions GROUP BY macro_id) c "
        "ON c.macro_id = m.id");
    if (!stmt) return std::unexpected(stmt.error());
    std::vector<Macro> out;
    if (*total)
        if (auto n = (*total)->int64(std::size_t{0}); n && *n > 0) out.reserve(static_cast<std::size_t>(*n));
    std::optional<rows::Layout> layout;
    int count_index = -1;
    // The library can be large: rows are read as they are stepped, not materialised first,
    // and ordered here (newest first, then by id) rather than by the database, which would
    // sort the whole wide rows.
    for (;;) {
        auto more = stmt->step();
        if (!more) return std::unexpected(more.error());
        // The way out on success. With no macros the first step already ends here, and the result
        // is an empty list, not an error.
        if (!*more) return newest_first(std::move(out));
        // The columns are looked up by name once, on the first row, and the positions reused for
        // the rest. The count needs its own lookup because it belongs to this query and not to the
        // stored columns; a negative index means it was not found.
        if (!layout) {
            auto names = rows::column_names(*stmt);
            layout.emplace(rows::macro_layout(names));
            count_index = rows::Layout(names, {"actions_count"}).index(0);
        }
        // A single row that can't be read fails the whole call, so the caller never gets a list
        // with macros silently left out.
        auto m = rows::read_macro(*stmt, *layout);
        if (!m) return std::unexpected(m.error());
        storage::Value count = count_index < 0 ? storage::Value{} : stmt->column(count_index);
        const std::int64_t* n = std::get_if<std::int64_t>(&count);
        if (n == nullptr)
            return std::unexpected(
                fmt::format("error occurred while decoding column \"actions_count\": expected INTEGER, found {}",
                            storage::value_type_name(count)));
        // Same rule as in read_macro_and_actions, so the list and a single macro agree: 4 action
        // rows give 4, and 0 rows give the number of graph nodes.
        m->actions_count = *n >= 1 ? *n : count_graph_nodes(m->graph_json);
        out.push_back(std::move(*m));
    }
}

Result<void> save_macro_actions_with_pool(const storage::PoolHandle& pool, const std::string& macro_id,
                                          const std::vector<MacroAction>& actions) {
    auto conn = pool->acquire();
    if (!conn) return std::unexpected(conn.error());
    auto tx = storage::Transaction::begin(**conn);
    if (!tx) return std::unexpected(tx.error());
    // Only action rows change: the macros row keeps its updated_at and thus its place in the
    // newest-first list. An empty list clears the macro's rows, after which its count comes from
    // the graph.
    if (auto r = replace_actions(**conn, macro_id, actions); !r) return std::unexpected(r.error());
    if (auto r = tx->commit(); !r) return std::unexpected(r.error());
    return {};
}

// ---- With the application's shared pool ----------------------------------------------

CommandResult<MacroWithActions> get_macro_with_actions(storage::AppDatabase& database, const std::string& macro_id) {
    // The functions from here on add no rules of their own: on_shared_pool supplies the pool, and
    // its CommandResult is passed on. The lambdas hold the arguments by reference, so they are
    // valid only during the call.
    return macros::on_shared_pool(database,
                                  [&](const auto& pool) { return get_macro_with_actions_with_pool(pool, macro_id); });
}
CommandResult<MacroWithActionTable> get_macro_with_action_table(storage::AppDatabase& database,
                                                                const std::string& macro_id) {
    return macros::on_shared_pool(database,
                                  [&](const auto& pool) { return get_macro_with_action_table_with_pool(pool, macro_id); });
}
CommandResult<std::string> save_macro_with_actions(storage::AppDatabase& database, const Macro& macro,
                                                   const std::vector<MacroAction>& actions) {
    return macros::on_shared_pool(database,
                                  [&](const auto& pool) { return save_macro_with_actions_with_pool(pool, macro, actions); });
}
CommandResult<std::string> create_macro(storage::AppDatabase& database, const Macro& macro) {
    return macros::on_shared_pool(database, [&](const auto& pool) { return create_macro_with_pool(pool, macro); });
}
CommandResult<void> update_macro(storage::AppDatabase& database, const Macro& macro) {
    return macros::on_shared_pool(database, [&](const auto& pool) { return update_macro_with_pool(pool, macro); });
}
CommandResult<void> delete_macro(storage::AppDatabase& database, const std::string& macro_id) {
    return macros::on_shared_pool(database, [&](const auto& pool) { return delete_macro_with_pool(pool, macro_id); });
}
CommandResult<std::string> duplicate_macro(storage::AppDatabase& database, const std::string& macro_id,
                                           const std::string& duplicate_name) {
    return macros::on_shared_pool(
        database, [&](const auto& pool) { return duplicate_macro_with_pool(pool, macro_id, duplicate_name); });
}
CommandResult<void> update_macro_icon(storage::AppDatabase& database, const std::string& macro_id,
                                      const std::string& icon_name, const std::string& icon_color) {
    return macros::on_shared_pool(
        database, [&](const auto& pool) { return update_macro_icon_with_pool(pool, macro_id, icon_name, icon_color); });
}
CommandResult<void> update_macro_shortcut(storage::AppDatabase& database, const UpdateShortcutParams& params) {
    return macros::on_shared_pool(database, [&](const auto& pool) { return update_macro_shortcut_with_pool(pool, params); });
}
CommandResult<std::vector<Macro>> get_all_macros(storage::AppDatabase& database) {
    return macros::on_shared_pool(database, [&](const auto& pool) { return get_all_macros_with_pool(pool); });
}
CommandResult<void> save_macro_actions(storage::AppDatabase& database, const std::string& macro_id,
                                       const std::vector<MacroAction>& actions) {
    return macros::on_shared_pool(database,
                                  [&](const auto& pool) { return save_macro_actions_with_pool(pool, macro_id, actions); });
}

}  // namespace velto::macros::repository
