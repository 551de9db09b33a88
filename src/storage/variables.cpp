/*
 * Stores named text values in the global_variables table and hands them back as structs or JSON.
 * The functions ending in _with_pool run the SQL on a given Pool; those taking an AppDatabase
 * fetch the pool first, return early if that fails, and then call their _with_pool counterpart.
 * Rows that are read pass through from_row. The AppDatabase forms turn error texts into
 * CommandError, except the upsert, which returns the text itself.
 */
#include "storage/variables.hpp"

#include "storage/util.hpp"

namespace velto::storage::variables {

// ordered_json keeps insertion order, so the order of these assignments is the key order of the
// output.
nlohmann::ordered_json to_json(const GlobalVariable& v) {
    nlohmann::ordered_json j;
    j["id"] = v.id;
    j["name"] = v.name;
    j["value"] = v.value;
    j["created_at"] = v.created_at;
    j["updated_at"] = v.updated_at;
    return j;
}

namespace {

// Reads the columns by name and stops at the first that fails, so a row is converted whole or not
// at all.
Result<GlobalVariable> from_row(const Row& r) {
    GlobalVariable v;
    auto id = r.text("id");
    if (!id) return std::unexpected(id.error());
    auto name = r.text("name");
    if (!name) return std::unexpected(name.error());
    auto value = r.text("value");
    if (!value) return std::unexpected(value.error());
    auto created = r.int64("created_at");
    if (!created) return std::unexpected(created.error());
    auto updated = r.int64("updated_at");
    if (!updated) return std::unexpected(updated.error());
    return GlobalVariable{std::move(*id), std::move(*name), std::move(*value), *created, *updated};
}

// Moves the value out of a successful result and wraps an error text in a CommandError. The Status
// overload below exists because a void result has no value to move.
template <class T>
std::expected<T, core::CommandError> as_command(Result<T>&& r) {
    if (!r) return std::unexpected(core::CommandError::from_text(r.error()));
    return std::move(*r);
}
std::expected<void, core::CommandError> as_command(Status&& r) {
    if (!r) return std::unexpected(core::CommandError::from_text(r.error()));
    return {};
}

}  // namespace

Result<std::vector<GlobalVariable>> get_all_global_variables_with_pool(Pool& pool) {
    auto rows = pool.query("SELECT * FROM global_variables ORDER BY name ASC");
    if (!rows) return std::unexpected(rows.error());
    std::vector<GlobalVariable> out;
    out.reserve(rows->size());
    for (const auto& r : *rows) {
        auto v = from_row(r);
        // One unreadable row fails the whole call, and the rows converted so far are dropped.
        if (!v) return std::unexpected(v.error());
        out.push_back(std::move(*v));
    }
    return out;
}

Result<GlobalVariable> create_global_variable_with_pool(Pool& pool, std::string_view name, std::string_view value) {
    // One clock reading serves both columns, so a new variable starts with created_at equal to
    // updated_at, and the returned struct is built from the inserted values without a second
    // query.
    const std::int64_t now = now_ms();
    GlobalVariable v{new_uuid_v4(), std::string(name), std::string(value), now, now};
    auto r = pool.execute("INSERT INTO global_variables (id, name, value, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                          {v.id, v.name, v.value, now, now});
    if (!r) return std::unexpected(r.error());
    return v;
}

Status update_global_variable_with_pool(Pool& pool, std::string_view id, std::string_view name, std::string_view value) {
    // The parameters follow the order of the placeholders, so id comes last. created_at is left
    // alone.
    return pool.execute("UPDATE global_variables SET name = ?, value = ?, updated_at = ? WHERE id = ?",
                        {name, value, now_ms(), id});
}

Status delete_global_variable_with_pool(Pool& pool, std::string_view id) {
    return pool.execute("DELETE FROM global_variables WHERE id = ?", {id});
}

Status upsert_global_variable_by_name_with_pool(Pool& pool, std::string_view name, std::string_view value) {
    const std::int64_t now = now_ms();
    // A new name inserts a row with the fresh id. On a name conflict the existing row keeps its id
    // and created_at, only value and updated_at change, and the generated id is discarded. ON
    // CONFLICT(name) needs a unique constraint on that column.
    return pool.execute(
        "INSERT INTO global_variables (id, name, value, created_at, updated_at) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT(name) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
        {new_uuid_v4(), name, value, now, now});
}

std::expected<std::vector<GlobalVariable>, core::CommandError> get_all_global_variables(AppDatabase& database) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(pool.error()));
    return as_command(get_all_global_variables_with_pool(**pool));
}

std::expected<GlobalVariable, core::CommandError> create_global_variable(AppDatabase& database, std::string_view name,
                                                                         std::string_view value) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(pool.error()));
    return as_command(create_global_variable_with_pool(**pool, name, value));
}

std::expected<void, core::CommandError> update_global_variable(AppDatabase& database, std::string_view id,
                                                               std::string_view name, std::string_view value) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(pool.error()));
    return as_command(update_global_variable_with_pool(**pool, id, name, value));
}

std::expected<void, core::CommandError> delete_global_variable(AppDatabase& database, std::string_view id) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(pool.error()));
    return as_command(delete_global_variable_with_pool(**pool, id));
}

Status upsert_global_variable_by_name(AppDatabase& database, std::string_view name, std::string_view value) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(pool.error());
    return upsert_global_variable_by_name_with_pool(**pool, name, value);
}

}  // namespace velto::storage::variables
