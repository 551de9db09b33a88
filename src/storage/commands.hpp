#pragma once
// The storage commands of the page: database set-up, settings and global variables, and
// the imports of the earlier page's data.

#include "dispatch/registry.hpp"
#include "storage/app_database.hpp"

namespace velto::storage {

void register_storage_commands(dispatch::CommandSet& commands);

// Adds the column is_enabled to macros when a file lacks it; errors as text.
Status apply_is_enabled_migration(AppDatabase& database);

}  // namespace velto::storage
