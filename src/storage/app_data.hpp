#pragma once
// Preparing the application-data folder before the database opens for the first time in
// a process: import of an earlier installation's folder, a backup of the database when
// the recorded version differs from the running one, and the version file. Like the rest
// of the folder, what it creates is the user's alone: folders 0700, files 0600.

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/logging.hpp"
#include "storage/database.hpp"

namespace velto::storage::app_data {

inline constexpr std::string_view kLegacyFolderName = "com.lumo.velto";
inline constexpr std::string_view kVersionFileName = "version.txt";
inline constexpr std::string_view kBackupFolderName = "backups";
inline constexpr std::size_t kBackupsKept = 3;

using LogFn = std::function<void(core::LogCategory, std::string_view)>;

// Never fails towards its caller: each failure is logged and the preparation goes on
// (or ends) as far as it safely can.
void prepare(const std::filesystem::path& app_data_dir, std::string_view current_version,
             const LogFn& log = &core::Logger::log);

// Copies the source folder's content into the target folder (created when missing),
// recursing into real folders, replacing files of the same name; folders 0700, files 0600.
// Stops at the first error.
Status copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& target);

// Keeps the kBackupsKept newest ".db" backups by the time in their names (the file's
// modification time for a name without one) and never removes `just_taken`; the removed
// backups' "-wal" and "-shm" companions go with them.
Status prune_backups(const std::filesystem::path& backup_dir, const std::filesystem::path& just_taken = {});

}  // namespace velto::storage::app_data
