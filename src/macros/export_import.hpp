#pragma once
// The macro exchange document: a pretty-printed JSON object (members sorted by name at every
// level, two-space indent) holding a macro's name, its actions, its graph and a little
// metadata with the marker "velto_export_version": "1.0". A batch document holds several
// single documents under "macros". Importing stores a document as a new macro.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "macros/models.hpp"
#include "storage/app_database.hpp"
#include "storage/database.hpp"

namespace velto::macros::export_import {

template <class T>
using Result = std::expected<T, std::string>;
template <class T>
using CommandResult = std::expected<T, core::CommandError>;

inline constexpr std::string_view kExportVersion = "1.0";

// The single-macro document of a macro and its action rows (ascending position). Stored
// texts too deep to read back (stored_json.hpp) are refused with their error.
Result<nlohmann::json> macro_document(const models::Macro& macro, const std::vector<models::MacroAction>& actions,
                                      std::int64_t exported_at);
// The batch document around single documents.
nlohmann::json batch_document(std::vector<nlohmann::json> documents, std::int64_t exported_at);
// The file's text form of a document.
std::string pretty(const nlohmann::json& document);

Result<std::string> export_macro_to_json_with_pool(const storage::PoolHandle& pool, const std::string& macro_id);
Result<std::string> export_multiple_macros_to_json_with_pool(const storage::PoolHandle& pool,
                                                             const std::vector<std::string>& macro_ids);
// Answers the new macro's id; a failed import stores nothing.
Result<std::string> import_macro_from_json_with_pool(const storage::PoolHandle& pool, const std::string& json_content);
// Answers the new ids in document order. The whole batch is one transaction: when one
// element fails, none of the batch's macros is stored.
Result<std::vector<std::string>> import_multiple_macros_from_json_with_pool(const storage::PoolHandle& pool,
                                                                            const std::string& json_content);

CommandResult<std::string> export_macro_to_json(storage::AppDatabase& database, const std::string& macro_id);
CommandResult<std::string> export_multiple_macros_to_json(storage::AppDatabase& database,
                                                          const std::vector<std::string>& macro_ids);
CommandResult<std::string> import_macro_from_json(storage::AppDatabase& database, const std::string& json_content);
CommandResult<std::vector<std::string>> import_multiple_macros_from_json(storage::AppDatabase& database,
                                                                         const std::string& json_content);

}  // namespace velto::macros::export_import
