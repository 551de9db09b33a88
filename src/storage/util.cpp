#include "storage/util.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

namespace velto::storage {

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string new_uuid_v4() {
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    std::uint8_t b[16];
    randombytes_buf(b, sizeof b);
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 0x0f]);
    }
    return out;
}

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return std::unexpected(fmt::format("{}: {}", tmpl, std::strerror(errno)));
    auto fail = [&](const char* what) -> Status {
        int err = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        return std::unexpected(fmt::format("{} {}: {}", what, target.string(), std::strerror(err)));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail("could not write");
        }
        done += static_cast<std::size_t>(w);
    }
    if (::fchmod(fd, 0644) != 0) return fail("could not set the mode of");
    if (::fsync(fd) != 0) return fail("could not sync");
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
    return {};
}

}  // namespace velto::storage
