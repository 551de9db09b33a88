#pragma once
// The program's two rules for what it puts on disk.
//
// The application-data tree: macros can hold typed text such as passwords, so the tree is
// the user's alone, folders 0700 and files 0600. An earlier version made them 0755 and 0644;
// what it left behind is tightened as it is met, but only when it is ours and real (a link,
// or someone else's entry, is used as it is and never changed).
//
// Folders in shared places (the temporary folder) are never tightened: one that is not
// already ours alone is refused (require_private_dir).

#include <sys/types.h>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace velto::core::files {

// Creates the folder and every missing parent with mode 0700; a folder of ours that already
// exists with bits for the group or others is set to 0700. Fails when the path cannot be
// made or does not lead to a folder.
std::expected<void, std::error_code> ensure_private_dir(const std::filesystem::path& dir);

// Sets a regular file of ours that has bits for the group or others to 0600; with `create`,
// a missing file is first created empty with mode 0600 (so a program that opens it later
// with its own default mode finds it private already). A missing file without `create`, a
// link or another kind of entry is left alone.
std::expected<void, std::error_code> ensure_private_file(const std::filesystem::path& file, bool create);

// Every file the program writes itself is replaced this way: the bytes go to a temporary
// file of mode 0600 in the same folder, which is synced, renamed over the target, and the
// folder synced, so a reader sees the old content or the new, never a part, even after a
// crash, and nobody else can read either.
std::expected<void, std::string> write_private_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// The same with another file's content.
std::expected<void, std::string> copy_private_file_atomic(const std::filesystem::path& from,
                                                          const std::filesystem::path& to);

// The same inside a folder the caller opened itself (so that no link on the way is followed):
// `name` is a plain file name in it. A failure tells which step failed and the system's error.
struct AtomicWriteFailure {
    std::string_view step;  // "create a temporary file for", "write", "sync", "close" or "replace"
    int code = 0;           // errno
};
std::expected<void, AtomicWriteFailure> write_private_file_atomic_at(int dir_fd, const std::string& name,
                                                                     std::string_view bytes);

// The same for a file others may read or run once it is whole (an executable replaced by
// its new version): the temporary file, ".{name}.{temp_tag}" and a random suffix, stays 0600
// until its bytes are written, then takes `mode` before it is synced (a failure there is the
// step "set the permissions of").
std::expected<void, AtomicWriteFailure> write_file_atomic_at(int dir_fd, const std::string& name, std::string_view bytes,
                                                             mode_t mode, std::string_view temp_tag);

// Writes every byte, going on after a signal interrupts the call; false on any other failure
// (errno tells why).
bool write_all(int fd, std::string_view bytes);

// A folder only this user can reach, taken as it is found, for places that others can write
// to (the temporary folder) or that other programs may have made: created with mode 0700 when
// missing (its parent must exist), then, seen without following a link, it must be a folder
// of ours with mode 0700 exactly. Anything else is refused and left as it is, since whoever
// else could write there could swap what we put in it. The error names the folder and the
// fault ("/tmp/velto-1000 has mode 0755, not 0700").
std::expected<void, std::string> require_private_dir(const std::filesystem::path& dir);

// This user's folder under the system temporary folder: velto-<uid>, by require_private_dir.
std::expected<std::filesystem::path, std::string> user_temp_dir();

// The running executable, from /proc/self/exe; the reason as text when it cannot be read.
std::expected<std::filesystem::path, std::string> running_executable();

}  // namespace velto::core::files
