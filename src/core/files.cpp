/*
 * Replaces files as a whole and keeps folders and files closed to other users. The writers all end
 * in replace_at, which fills a temporary file beside the target, syncs it and renames it over the
 * name; the path forms first open the folder through replace_atomically and turn the failed step
 * and its errno into a text. The ensure functions tighten what the user owns and let other owners'
 * items pass, while require_private_dir refuses whatever does not already fit.
 */
#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fmt/format.h>

namespace velto::core::files {

namespace fs = std::filesystem;

namespace {

std::unexpected<std::error_code> last_error() { return std::unexpected(std::error_code(errno, std::generic_category())); }

// The mask covers the group and other bits: 0750 & 077 is 050, so open, while 0700 gives 0.
bool open_to_others(mode_t mode) { return (mode & 077) != 0; }

std::string random_suffix() {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8] = {};
    // The fallback mixes a per-process counter with the process id. The suffix need not be unique,
    // since a clash is caught when the file is created.
    if (::getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes))) {
        static std::atomic<unsigned> counter{0};
        unsigned v = counter.fetch_add(1) ^ static_cast<unsigned>(::getpid());
        std::memcpy(bytes, &v, sizeof(v));
    }
    std::string out;
    // sizeof also counts the closing NUL, hence the minus one: 62 characters. A byte of 200 gives
    // 200 % 62 = 14, the letter "o".
    for (unsigned char b : bytes) out.push_back(kChars[b % (sizeof(kChars) - 1)]);
    return out;
}

// The temporary file is 0600 while it is filled; `mode`, when another, is set once it is whole.
std::expected<void, AtomicWriteFailure> replace_at(int dfd, const std::string& name, const std::function<bool(int)>& fill,
                                                   std::string_view fill_step, mode_t mode = 0600,
                                                   std::string_view temp_tag = {}) {
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The name stays in the target's folder because a rename cannot cross file systems. For
        // "a.json" with the tag "x" it is ".a.json.x" plus eight characters.
        tmp = "." + name + "." + std::string(temp_tag) + random_suffix();
        fd = ::openat(dfd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // O_EXCL turns a taken name into EEXIST, the one error worth another suffix; others would
        // just repeat.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return std::unexpected(AtomicWriteFailure{"create a temporary file for", errno});
    auto fail = [&](std::string_view step) -> std::expected<void, AtomicWriteFailure> {
        // Saved first, because the close and unlink that follow may overwrite errno.
        int err = errno;
        ::close(fd);
        ::unlinkat(dfd, tmp.c_str(), 0);
        return std::unexpected(AtomicWriteFailure{step, err});
    };
    // The umask may have taken bits from the owner.
    if (::fchmod(fd, 0600) != 0) return fail("create a temporary file for");
    // The fill reports failure by returning false with errno still set, as `fail` reads it next.
    if (!fill(fd)) return fail(fill_step);
    if (mode != 0600 && ::fchmod(fd, mode) != 0) return fail("set the permissions of");
    // Synced before the rename, or a crash could leave the final name on a file whose data never
    // reached the disk.
    if (::fsync(fd) != 0) return fail("sync");
    // Not routed through `fail`, which would close the descriptor a second time, when its number
    // may already belong to another file.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlinkat(dfd, tmp.c_str(), 0);
        return std::unexpected(AtomicWriteFailure{"close", err});
    }
    // Whoever opens the name gets either the old file or the complete new one. A symbolic link
    // under the name is itself replaced, not followed.
    if (::renameat(dfd, tmp.c_str(), dfd, name.c_str()) != 0) {
        int err = errno;
        ::unlinkat(dfd, tmp.c_str(), 0);
        return std::unexpected(AtomicWriteFailure{"replace", err});
    }
    // The rename itself is durable only once the folder is synced.
    ::fsync(dfd);
    return {};
}

std::expected<void, std::string> replace_atomically(const fs::path& target, const std::function<bool(int)>& fill,
                                                    std::string_view fill_step) {
    // A bare name such as "a.json" has no parent, and an empty path cannot be opened.
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return std::unexpected(
            fmt::format("could not create a temporary file for {}: {}", target.string(), std::strerror(errno)));
    auto done = replace_at(dfd, target.filename().string(), fill, fill_step);
    ::close(dfd);
    if (!done)
        return std::unexpected(
            fmt::format("could not {} {}: {}", done.error().step, target.string(), std::strerror(done.error().code)));
    return {};
}

}  // namespace

std::expected<void, std::error_code> ensure_private_dir(const fs::path& dir) {
    if (dir.empty()) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    fs::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        if (part.empty()) continue;  // a trailing separator
        // Walks down from the top: for /a/b it tries /, /a and /a/b. Folders that exist fail with
        // EEXIST and keep their mode; only new ones get 0700.
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            // The umask may have taken bits the owner needs.
            ::chmod(prefix.c_str(), 0700);
            continue;
        }
        // EEXIST also comes back for a plain file in the way; the next level's mkdir or the type
        // check below then reports it.
        if (errno != EEXIST) return last_error();
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return last_error();
    if (S_ISLNK(st.st_mode)) {
        // The user's own choice of where the data lives: followed, never changed.
        if (::stat(dir.c_str(), &st) != 0) return last_error();
        if (!S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
        return {};
    }
    if (!S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
    // Another user's folder counts as success and is left as it is.
    if (st.st_uid != ::getuid() || !open_to_others(st.st_mode)) return {};
    // Changed through a descriptor of the folder itself, so a link swapped in meanwhile
    // is not followed.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return last_error();
    struct stat again {};
    int r = ::fstat(fd, &again);
    // Owner and mode are read again from the descriptor, since the folder opened may not be the
    // one lstat saw.
    if (r == 0 && again.st_uid == ::getuid() && open_to_others(again.st_mode)) r = ::fchmod(fd, 0700);
    int err = errno;
    ::close(fd);
    if (r != 0) return std::unexpected(std::error_code(err, std::generic_category()));
    return {};
}

std::expected<void, std::error_code> ensure_private_file(const fs::path& file, bool create) {
    // O_NONBLOCK: a FIFO under the name must not hold us up.
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd = ::open(file.c_str(), flags, 0600);
    if (fd < 0) {
        // ELOOP means the name is a symbolic link, which O_NOFOLLOW refuses to open; it is left
        // alone. A missing file that need not be created leaves nothing to tighten.
        if (errno == ELOOP || (errno == ENOENT && !create)) return {};
        return last_error();
    }
    struct stat st {};
    int r = ::fstat(fd, &st);
    // Anything but the user's own regular file passes unchanged and still counts as success.
    if (r == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && open_to_others(st.st_mode)) r = ::fchmod(fd, 0600);
    int err = errno;
    ::close(fd);
    if (r != 0) return std::unexpected(std::error_code(err, std::generic_category()));
    return {};
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A result of zero is treated as failure, since retrying without progress could loop
        // forever.
        if (n <= 0) return false;
        // A write may be short: if 4 of 10 bytes went out, the next round sends the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::expected<void, std::string> write_private_file_atomic(const fs::path& target, std::string_view bytes) {
    return replace_atomically(
        target, [&](int fd) { return write_all(fd, bytes); }, "write");
}

std::expected<void, AtomicWriteFailure> write_private_file_atomic_at(int dir_fd, const std::string& name,
                                                                     std::string_view bytes) {
    return replace_at(
        dir_fd, name, [&](int fd) { return write_all(fd, bytes); }, "write");
}

std::expected<void, AtomicWriteFailure> write_file_atomic_at(int dir_fd, const std::string& name, std::string_view bytes,
                                                             mode_t mode, std::string_view temp_tag) {
    return replace_at(
        dir_fd, name, [&](int fd) { return write_all(fd, bytes); }, "write", mode, temp_tag);
}

std::expected<void, std::string> copy_private_file_atomic(const fs::path& from, const fs::path& to) {
    // Completes the text "could not {step} {target}", giving "could not copy /a to /b: …". It is
    // held in a local because the step is passed on as a view.
    const std::string copy_step = fmt::format("copy {} to", from.string());
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // Opening the source first means an unreadable one fails before anything is created beside the
    // target.
    if (in < 0) return std::unexpected(fmt::format("could not read {}: {}", from.string(), std::strerror(errno)));
    auto copied = replace_atomically(
        to,
        [&](int out) {
            char buf[1 << 16];
            for (;;) {
                ssize_t n = ::read(in, buf, sizeof(buf));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return false;
                if (n == 0) return true;
                if (!write_all(out, std::string_view(buf, static_cast<std::size_t>(n)))) return false;
            }
        },
        copy_step);
    ::close(in);
    return copied;
}

std::expected<void, std::string> require_private_dir(const fs::path& dir) {
    // Makes the last folder only, unlike ensure_private_dir; a missing parent is an error.
    if (::mkdir(dir.c_str(), 0700) == 0) {
        // Ours, just made: only the umask may have taken bits from it.
        ::chmod(dir.c_str(), 0700);
    } else if (errno != EEXIST) {
        return std::unexpected(fmt::format("cannot create {}: {}", dir.string(), std::strerror(errno)));
    }
    struct stat st {};
    // lstat looks at the name itself, so a link is seen as a link even when it leads to a suitable
    // folder.
    if (::lstat(dir.c_str(), &st) != 0)
        return std::unexpected(fmt::format("cannot inspect {}: {}", dir.string(), std::strerror(errno)));
    if (S_ISLNK(st.st_mode)) return std::unexpected(fmt::format("{} is a symbolic link", dir.string()));
    if (!S_ISDIR(st.st_mode)) return std::unexpected(fmt::format("{} is not a folder", dir.string()));
    if (st.st_uid != ::getuid()) return std::unexpected(fmt::format("{} belongs to another user", dir.string()));
    // The mask includes the setuid, setgid and sticky bits, so 02700 is refused as well as 0755.
    if ((st.st_mode & 07777) != 0700)
        return std::unexpected(
            fmt::format("{} has mode {:04o}, not 0700", dir.string(), static_cast<unsigned>(st.st_mode & 07777)));
    return {};
}

std::expected<fs::path, std::string> user_temp_dir() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return std::unexpected("No temporary folder: " + ec.message());
    // The user id keeps users of one shared temporary folder apart: user 1000 gets "velto-1000".
    fs::path dir = tmp / fmt::format("velto-{}", static_cast<unsigned long>(::getuid()));
    if (auto ok = require_private_dir(dir); !ok) return std::unexpected(ok.error());
    return dir;
}

std::expected<fs::path, std::string> running_executable() {
    std::error_code ec;
    // On Linux this link names the program file of the calling process, whatever the working
    // directory or argv[0] say.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(ec.message());
    return exe;
}

}  // namespace velto::core::files
