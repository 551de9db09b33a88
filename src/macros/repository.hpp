#pragma once
// The macro library's storage: one macro row in `macros`, its action rows in
// `macro_actions`. Every operation takes the pool (the `_with_pool` forms, for code that
// already holds one, answer the database's own failure text) or the application's
// database (the command forms: they obtain the shared pool and answer a classified
// CommandError).
// Every value is a bound parameter; operations of several statements run in one
// transaction and leave nothing behind when they fail.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "macros/graph_count.hpp"
#include "macros/models.hpp"
#include "storage/app_database.hpp"
#include "storage/database.hpp"

namespace velto::macros::repository {

using models::Macro;
using models::MacroAction;
using models::MacroWithActions;

template <class T>
using Result = std::expected<T, std::string>;
template <class T>
using CommandResult = std::expected<T, core::CommandError>;

// ---- With a pool ---------------------------------------------------------------------

// The macro with its actions in ascending position; "Macro not found" when there is none.
Result<MacroWithActions> get_macro_with_actions_with_pool(const storage::PoolHandle& pool, const std::string& macro_id);
// The same read, its actions held as a table for a reply (macro_models::ActionTable).
struct MacroWithActionTable {
    Macro macro_info;
    models::ActionTable actions;
};
Result<MacroWithActionTable> get_macro_with_action_table_with_pool(const storage::PoolHandle& pool,
                                                                   const std::string& macro_id);

// Writes the macro row (replacing a stored one with the same id, whose action rows go with
// it) and exactly the given action rows, in one transaction. Every action row is stored
// under this macro, whatever macro id it carries. Answers the macro's id.
Result<std::string> save_macro_with_actions_with_pool(const storage::PoolHandle& pool, const Macro& macro,
                                                      const std::vector<MacroAction>& actions);

Result<std::string> create_macro_with_pool(const storage::PoolHandle& pool, const Macro& macro);
Result<void> update_macro_with_pool(const storage::PoolHandle& pool, const Macro& macro);
Result<void> delete_macro_with_pool(const storage::PoolHandle& pool, const std::string& macro_id);
Result<std::string> duplicate_macro_with_pool(const storage::PoolHandle& pool, const std::string& macro_id,
                                              const std::string& duplicate_name);
Result<void> update_macro_icon_with_pool(const storage::PoolHandle& pool, const std::string& macro_id,
                                         const std::string& icon_name, const std::string& icon_color);
Result<void> update_macro_shortcut_with_pool(const storage::PoolHandle& pool, const UpdateShortcutParams& params);
// Newest `updated_at` first, each with its actions_count filled in.
Result<std::vector<Macro>> get_all_macros_with_pool(const storage::PoolHandle& pool);
// Replaces the macro's action rows with the given ones (stored under `macro_id`), leaving
// its `macros` row untouched.
Result<void> save_macro_actions_with_pool(const storage::PoolHandle& pool, const std::string& macro_id,
                                          const std::vector<MacroAction>& actions);

// ---- With the application's shared pool ----------------------------------------------

CommandResult<MacroWithActions> get_macro_with_actions(storage::AppDatabase& database, const std::string& macro_id);
CommandResult<MacroWithActionTable> get_macro_with_action_table(storage::AppDatabase& database, const std::string& macro_id);
CommandResult<std::string> save_macro_with_actions(storage::AppDatabase& database, const Macro& macro,
                                                   const std::vector<MacroAction>& actions);
CommandResult<std::string> create_macro(storage::AppDatabase& database, const Macro& macro);
CommandResult<void> update_macro(storage::AppDatabase& database, const Macro& macro);
CommandResult<void> delete_macro(storage::AppDatabase& database, const std::string& macro_id);
CommandResult<std::string> duplicate_macro(storage::AppDatabase& database, const std::string& macro_id,
                                           const std::string& duplicate_name);
CommandResult<void> update_macro_icon(storage::AppDatabase& database, const std::string& macro_id,
                                      const std::string& icon_name, const std::string& icon_color);
CommandResult<void> update_macro_shortcut(storage::AppDatabase& database, const UpdateShortcutParams& params);
CommandResult<std::vector<Macro>> get_all_macros(storage::AppDatabase& database);
CommandResult<void> save_macro_actions(storage::AppDatabase& database, const std::string& macro_id,
                                       const std::vector<MacroAction>& actions);

}  // namespace velto::macros::repository
