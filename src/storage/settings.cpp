/*
 * Stores and reads text settings by key in app_settings, and imports an older JSON settings text
 * into the same table. The functions that take a Pool hold the SQL and report failures as plain
 * text. Those that take an AppDatabase fetch its pool, call their counterpart and turn the text
 * into a CommandError. The import first flattens the JSON into key-value pairs and only then opens
 * a transaction to write them.
 */
#include "storage/settings.hpp"

#include <fmt/format.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "core/json_text.hpp"
#include "storage/util.hpp"

namespace velto::storage::settings {

// There are three outcomes: an error, an empty optional when the key has no row, or the value. A
// stored empty string is a value, not a missing key.
Result<std::optional<std::string>> get_setting_with_pool(Pool& pool, std::string_view key) {
    auto row = pool.query_one("SELECT value FROM app_settings WHERE key = ?", {key});
    if (!row) return std::unexpected(row.error());
    if (!*row) return std::optional<std::string>{};
    auto v = (*row)->text("value");
    if (!v) return std::unexpected(v.error());
    return std::optional<std::string>(std::move(*v));
}

// The conflict clause works through the UNIQUE constraint on key. A key first written at 1000 and
// again at 2000 ends with created_at 1000 and updated_at 2000.
Status set_setting_with_pool(Pool& pool, std::string_view key, std::string_view value) {
    const std::int64_t now = now_ms();
    return pool.execute(
        "INSERT INTO app_settings (key, value, created_at, updated_at) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
        {key, value, now, now});
}

// There is no ORDER BY, so callers can't count on an order. A single row that fails to decode
// fails the whole list.
Result<SettingsList> get_all_settings_with_pool(Pool& pool) {
    auto rows = pool.query("SELECT key, value FROM app_settings");
    if (!rows) return std::unexpected(rows.error());
    SettingsList out;
    out.reserve(rows->size());
    for (const auto& r : *rows) {
        auto k = r.text("key");
        if (!k) return std::unexpected(k.error());
        auto v = r.text("value");
        if (!v) return std::unexpected(v.error());
        out.emplace_back(std::move(*k), std::move(*v));
    }
    return out;
}

namespace {

// The members of the earlier page's settings text, in the order they are visited.
SettingsList legacy_members(const nlohmann::json& doc) {
    // Members that are missing or of the wrong type are skipped without an error, so
    // {"theme":"dark","locale":5} yields only the theme. A document that isn't an object yields an
    // empty list.
    SettingsList out;
    if (!doc.is_object()) return out;
    auto string_member = [&](const nlohmann::json& obj, const char* name, const char* key) {
        auto it = obj.find(name);
        if (it != obj.end() && it->is_string()) out.emplace_back(key, it->get<std::string>());
    };
    if (auto a = doc.find("autoSave"); a != doc.end() && a->is_object()) {
        string_member(*a, "mode", "autoSave.mode");
        string_member(*a, "duration", "autoSave.duration");
    }
    string_member(doc, "locale", "locale");
    string_member(doc, "theme", "theme");
    if (auto p = doc.find("progressive"); p != doc.end() && p->is_object()) {
        // Written as the words true and false, the form the seeded progressive.enabled row uses.
        if (auto e = p->find("enabled"); e != p->end() && e->is_boolean())
            out.emplace_back("progressive.enabled", e->get<bool>() ? "true" : "false");
        if (auto d = p->find("duration"); d != p->end()) {
            // The parser marks non-negative integers as unsigned, and is_number_integer is true
            // for those too, so the unsigned test has to come first. 300 becomes "300" and -5
            // takes the second branch. 9223372036854775808, one past the int64 maximum, is
            // dropped, and so is a fraction such as 300.5.
            if (d->is_number_unsigned()) {
                auto u = d->get<std::uint64_t>();
                if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    out.emplace_back("progressive.duration", std::to_string(u));
            } else if (d->is_number_integer()) {
                out.emplace_back("progressive.duration", std::to_string(d->get<std::int64_t>()));
            }
        }
        string_member(*p, "easing", "progressive.easing");
    }
    return out;
}

}  // namespace

// The text is fully parsed before a connection is taken, so bad input never reaches the database.
// All rows share the one timestamp read at the start. Valid JSON with nothing usable in it still
// succeeds, reporting 0 settings.
Result<std::string> migrate_settings_from_localstorage_with_pool(Pool& pool, std::string_view legacy_settings) {
    const std::int64_t now = now_ms();
    if (legacy_settings.empty()) return std::string("No legacy settings to migrate");

    // Runs ahead of the parser, so text refused for its nesting is never parsed.
    if (auto deep = core::json_depth_error(legacy_settings))
        return std::unexpected(fmt::format("Failed to parse legacy settings: {}", *deep));
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(legacy_settings);
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(fmt::format("Failed to parse legacy settings: {}", e.what()));
    }
    const SettingsList members = legacy_members(doc);

    auto conn = pool.acquire();
    if (!conn) return std::unexpected(conn.error());
    auto tx = Transaction::begin(**conn);
    if (!tx) return std::unexpected(tx.error());
    // Prepared on the connection that holds the transaction, and reused for each pair. REPLACE
    // deletes an existing row and inserts a new one, so unlike set_setting_with_pool it also
    // renews id and created_at. Keys absent from the imported text keep their rows.
    auto stmt =
        (*conn)->prepare("INSERT OR REPLACE INTO app_settings (key, value, created_at, updated_at) VALUES (?, ?, ?, ?)");
    if (!stmt) return std::unexpected(stmt.error());
    std::size_t count = 0;
    for (const auto& [key, value] : members) {
        if (auto b = stmt->bind_all({key, value, now, now}); !b) return std::unexpected(b.error());
        if (auto r = stmt->run(); !r) return std::unexpected(r.error());
        ++count;
    }
    if (auto c = tx->commit(); !c) return std::unexpected(c.error());
    return fmt::format("Migrated {} settings from localStorage", count);
}

// The error's wording is all that from_text receives, so rewording a message in the storage code
// can change how the failure is classified. The three functions below work the same way.
std::expected<std::optional<std::string>, core::CommandError> get_setting(AppDatabase& database, std::string_view key) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(pool.error()));
    auto r = get_setting_with_pool(**pool, key);
    if (!r) return std::unexpected(core::CommandError::from_text(r.error()));
    return std::move(*r);
}

std::expected<void, core::CommandError> set_setting(AppDatabase& database, std::string_view key, std::string_view value) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(pool.error()));
    auto r = set_setting_with_pool(**pool, key, value);
    if (!r) return std::unexpected(core::CommandError::from_text(r.error()));
    return {};
}

std::expected<SettingsList, core::CommandError> get_all_settings(AppDatabase& database) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(pool.error()));
    auto r = get_all_settings_with_pool(**pool);
    if (!r) return std::unexpected(core::CommandError::from_text(r.error()));
    return std::move(*r);
}

std::expected<std::string, core::CommandError> migrate_settings_from_localstorage(AppDatabase& database,
                                                                                  std::string_view legacy_settings) {
    auto pool = database.get_db_pool();
    if (!pool) return std::unexpected(core::CommandError::from_text(pool.error()));
    auto r = migrate_settings_from_localstorage_with_pool(**pool, legacy_settings);
    if (!r) return std::unexpected(core::CommandError::from_text(r.error()));
    return std::move(*r);
}

}  // namespace velto::storage::settings
