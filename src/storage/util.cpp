/*
 * Gives the storage code its clock, its random identifiers and its file replacement, the last by
 * plain forwarding to core::files.
 */
#include "storage/util.hpp"

#include <sodium.h>

#include <chrono>

#include "core/files.hpp"

namespace velto::storage {

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string new_uuid_v4() {
    // Initialises libsodium once, on the first call; the function-local static makes concurrent
    // first callers wait for it.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    std::uint8_t b[16];
    randombytes_buf(b, sizeof b);
    // Keeps the low four bits and forces the high nibble to 4: 0xb7 becomes 0x47.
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
    return core::files::write_private_file_atomic(target, bytes);
}

}  // namespace velto::storage
