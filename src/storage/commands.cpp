/*
 * Connects command names to the storage functions. The handlers are thin: they hand over the
 * database from the context and the command's arguments, and where a function returns a record, a
 * list or a map they turn it into JSON. They capture nothing, so what lasts between calls lies
 * outside them. A function's error is passed on to the caller.
 */
#include "storage/commands.hpp"

#include "core/error.hpp"
#include "core/text.hpp"
#include "storage/settings.hpp"
#include "storage/variables.hpp"

namespace velto::storage {

using dispatch::CommandContext;
using nlohmann::ordered_json;

// Can be run repeatedly: table_info gives one row per column, and a row named is_enabled ends the
// work before the ALTER, which SQLite refuses for a column that already exists.
Status apply_is_enabled_migration(AppDatabase& database) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(pool.error());
    auto rows = (*pool)->query("PRAGMA table_info(macros)");
    if (!rows) return std::unexpected(rows.error());
    for (const auto& r : *rows) {
        auto name = r.text("name");
        if (name && *name == "is_enabled") return {};
    }
    // SQLite adds a NOT NULL column only with a default that is not null; macros already stored
    // then read as enabled.
    return (*pool)->execute("ALTER TABLE macros ADD COLUMN is_enabled BOOLEAN NOT NULL DEFAULT TRUE");
}

void register_storage_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Storage);

    registry.add("init_database", [](CommandContext& ctx) { return init_database(ctx.database); });

    registry.add("apply_is_enabled_migration", [](CommandContext& ctx) { return apply_is_enabled_migration(ctx.database); });

    // A path on Linux may hold bytes that are not UTF-8, which JSON text cannot carry.
    registry.add("get_database_path",
                 [](CommandContext& ctx) { return core::make_valid_utf8(ctx.database.path().string()); });

    registry.add("check_legacy_data_exists", [](CommandContext&) { return true; });

    registry.add("migrate_settings_from_localstorage", [](CommandContext& ctx, const std::string& legacy) {
        return settings::migrate_settings_from_localstorage(ctx.database, legacy);
    });

    registry.add("get_setting",
                 [](CommandContext& ctx, const std::string& key) { return settings::get_setting(ctx.database, key); });

    registry.add("set_setting", [](CommandContext& ctx, const std::string& key, const std::string& value) {
        return settings::set_setting(ctx.database, key, value);
    });

    // The return type is spelled out because the two returns differ in type and it could not be
    // deduced. Starting from object() makes an empty result {} rather than null.
    registry.add("get_all_settings", [](CommandContext& ctx) -> std::expected<ordered_json, core::CommandError> {
        auto r = settings::get_all_settings(ctx.database);
        if (!r) return std::unexpected(std::move(r.error()));
        ordered_json out = ordered_json::object();
        for (const auto& [k, v] : *r) out[k] = v;
        return out;
    });

    // Variables keep the order in which the function lists them, and an empty list gives [] rather
    // than null.
    registry.add("get_all_global_variables", [](CommandContext& ctx) -> std::expected<ordered_json, core::CommandError> {
        auto r = variables::get_all_global_variables(ctx.database);
        if (!r) return std::unexpected(std::move(r.error()));
        ordered_json out = ordered_json::array();
        for (const auto& v : *r) out.push_back(variables::to_json(v));
        return out;
    });

    registry.add("create_global_variable",
                 [](CommandContext& ctx, const std::string& name,
                    const std::string& value) -> std::expected<ordered_json, core::CommandError> {
                     auto r = variables::create_global_variable(ctx.database, name, value);
                     if (!r) return std::unexpected(std::move(r.error()));
                     return variables::to_json(*r);
                 });

    // No JSON step here: the function's own result is the command's answer, as for the deletion
    // below.
    registry.add("update_global_variable",
                 [](CommandContext& ctx, const std::string& id, const std::string& name, const std::string& value) {
                     return variables::update_global_variable(ctx.database, id, name, value);
                 });

    registry.add("delete_global_variable", [](CommandContext& ctx, const std::string& id) {
        return variables::delete_global_variable(ctx.database, id);
    });
}

}  // namespace velto::storage
