#pragma once
// Folders and files of the application-data tree. Macros can hold typed text such as
// passwords, so the tree is the user's alone: folders 0700, files 0600. An earlier version
// made them 0755 and 0644; what it left behind is tightened as it is met, but only when it
// is ours and real (a link, or someone else's entry, is used as it is and never changed).

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace velto::files {

// Creates the folder and every missing parent with mode 0700; a folder of ours that already
// exists with bits for the group or others is set to 0700. Fails when the path cannot be
// made or does not lead to a folder.
std::expected<void, std::error_code> ensure_private_dir(const std::filesystem::path& dir);

// Sets a regular file of ours that has bits for the group or others to 0600; with `create`,
// a missing file is first created empty with mode 0600 (so a program that opens it later
// with its own default mode finds it private already). A missing file without `create`, a
// link or another kind of entry is left alone.
std::expected<void, std::error_code> ensure_private_file(const std::filesystem::path& file, bool create);

// Writes the bytes to a temporary file of mode 0600 in the same folder, syncs it, renames it
// over the target and syncs the folder, so a reader sees the old content or the new, never a
// part, and nobody else can read either.
std::expected<void, std::string> write_private_file_atomic(const std::filesystem::path& target,
                                                           std::string_view bytes);

// The same with another file's content.
std::expected<void, std::string> copy_private_file_atomic(const std::filesystem::path& from,
                                                          const std::filesystem::path& to);

}  // namespace velto::files
