#pragma once
// Global variables: named text values shared by every macro (table global_variables).
// Names are kept exactly as given: no trimming, no case folding.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "storage/app_database.hpp"
#include "storage/database.hpp"

namespace velto::storage::variables {

struct GlobalVariable {
    std::string id;
    std::string name;
    std::string value;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;

    bool operator==(const GlobalVariable&) const = default;
};

// {"id", "name", "value", "created_at", "updated_at"} in this order.
nlohmann::ordered_json to_json(const GlobalVariable& v);

// Ordered by name, byte-wise.
Result<std::vector<GlobalVariable>> get_all_global_variables_with_pool(Pool& pool);
// A new variable with a fresh id; a name already taken fails with the unique-constraint text.
Result<GlobalVariable> create_global_variable_with_pool(Pool& pool, std::string_view name, std::string_view value);
// An id that matches no row changes nothing and is not an error.
Status update_global_variable_with_pool(Pool& pool, std::string_view id, std::string_view name, std::string_view value);
Status delete_global_variable_with_pool(Pool& pool, std::string_view id);
// Stores the value under the name, creating the variable when no variable has that name.
Status upsert_global_variable_by_name_with_pool(Pool& pool, std::string_view name, std::string_view value);

// Through the application's pool; failures as CommandError classified by message.
std::expected<std::vector<GlobalVariable>, core::CommandError> get_all_global_variables(AppDatabase& database);
std::expected<GlobalVariable, core::CommandError> create_global_variable(AppDatabase& database, std::string_view name,
                                                                         std::string_view value);
std::expected<void, core::CommandError> update_global_variable(AppDatabase& database, std::string_view id,
                                                               std::string_view name, std::string_view value);
std::expected<void, core::CommandError> delete_global_variable(AppDatabase& database, std::string_view id);
// Failures as the pool's or the database's text.
Status upsert_global_variable_by_name(AppDatabase& database, std::string_view name, std::string_view value);

}  // namespace velto::storage::variables
