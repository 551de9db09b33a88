#pragma once
// Small helpers shared by the storage modules.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "storage/database.hpp"

namespace velto::storage {

// Milliseconds since the Unix epoch (UTC).
std::int64_t now_ms();

// A random version-4 UUID, lower-case and hyphenated (36 characters).
std::string new_uuid_v4();

// core::files::write_private_file_atomic: the program's one way of replacing a file (mode 0600).
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace velto::storage
