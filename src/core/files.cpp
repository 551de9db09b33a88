#include "core/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fmt/format.h>

namespace velto::files {

namespace fs = std::filesystem;

namespace {

std::unexpected<std::error_code> last_error() { return std::unexpected(std::error_code(errno, std::generic_category())); }

bool open_to_others(mode_t mode) { return (mode & 077) != 0; }

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The temporary file comes from mkostemp, which creates it 0600 whatever the umask.
std::expected<void, std::string> replace_atomically(const fs::path& target, const std::function<bool(int)>& fill,
                                                    const std::string& fill_what) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(fmt::format("could not create a temporary file for {}: {}", target.string(),
                                                   std::strerror(errno)));
    auto fail = [&](const std::string& what) -> std::expected<void, std::string> {
        int err = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        return std::unexpected(fmt::format("could not {} {}: {}", what, target.string(), std::strerror(err)));
    };
    if (!fill(fd)) return fail(fill_what);
    if (::fsync(fd) != 0) return fail("sync");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return std::unexpected(fmt::format("could not close {}: {}", target.string(), std::strerror(err)));
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return std::unexpected(fmt::format("could not replace {}: {}", target.string(), std::strerror(err)));
    }
    // The rename itself is durable only once the folder is synced.
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace

std::expected<void, std::error_code> ensure_private_dir(const fs::path& dir) {
    if (dir.empty()) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    fs::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        if (part.empty()) continue;  // a trailing separator
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            // The umask may have taken bits the owner needs.
            ::chmod(prefix.c_str(), 0700);
            continue;
        }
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
    if (st.st_uid != ::getuid() || !open_to_others(st.st_mode)) return {};
    // Changed through a descriptor of the folder itself, so a link swapped in meanwhile
    // is not followed.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return last_error();
    struct stat again {};
    int r = ::fstat(fd, &again);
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
        if (errno == ELOOP || (errno == ENOENT && !create)) return {};
        return last_error();
    }
    struct stat st {};
    int r = ::fstat(fd, &st);
    if (r == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() && open_to_others(st.st_mode)) r = ::fchmod(fd, 0600);
    int err = errno;
    ::close(fd);
    if (r != 0) return std::unexpected(std::error_code(err, std::generic_category()));
    return {};
}

std::expected<void, std::string> write_private_file_atomic(const fs::path& target, std::string_view bytes) {
    return replace_atomically(target, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); }, "write");
}

std::expected<void, std::string> copy_private_file_atomic(const fs::path& from, const fs::path& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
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
                if (!write_all(out, buf, static_cast<std::size_t>(n))) return false;
            }
        },
        fmt::format("copy {} to", from.string()));
    ::close(in);
    return copied;
}

}  // namespace velto::files
