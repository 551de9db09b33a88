#pragma once
// The key-value application settings (table app_settings). The back end stores text
// under text keys and interprets none of them; every meaning lives with its reader in
// the page.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "storage/app_database.hpp"
#include "storage/database.hpp"

namespace velto::storage::settings {

// Key and value, in the table's row order.
using SettingsList = std::vector<std::pair<std::string, std::string>>;

Result<std::optional<std::string>> get_setting_with_pool(Pool& pool, std::string_view key);
// One upsert: a new row, or the existing row's value and updated_at (id and created_at kept).
Status set_setting_with_pool(Pool& pool, std::string_view key, std::string_view value);
Result<SettingsList> get_all_settings_with_pool(Pool& pool);
// The one-off import of the settings an earlier page kept in its local storage. Answers
// "No legacy settings to migrate" or "Migrated {n} settings from localStorage". Every row
// is written in one transaction, so a failure leaves none of them.
Result<std::string> migrate_settings_from_localstorage_with_pool(Pool& pool, std::string_view legacy_settings);

// The same through the application's pool; failures as CommandError classified by message.
std::expected<std::optional<std::string>, core::CommandError> get_setting(AppDatabase& database, std::string_view key);
std::expected<void, core::CommandError> set_setting(AppDatabase& database, std::string_view key, std::string_view value);
std::expected<SettingsList, core::CommandError> get_all_settings(AppDatabase& database);
std::expected<std::string, core::CommandError> migrate_settings_from_localstorage(AppDatabase& database,
                                                                                  std::string_view legacy_settings);

}  // namespace velto::storage::settings
