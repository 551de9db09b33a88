#pragma once
// The storage commands of the page: database set-up, settings and global variables, and
// the imports of the earlier page's data.

#include "dispatch/registry.hpp"
#include "storage/database.hpp"

namespace velto {
class App;
}

namespace velto::storage {

// Replaces the table's entries of the storage commands with their bodies.
void register_storage_commands(dispatch::Registry& registry);

// Adds the column is_enabled to macros when a file lacks it; errors as text.
Status apply_is_enabled_migration(App& app);

}  // namespace velto::storage
