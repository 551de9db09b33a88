#pragma once
// SHA-384 (the SHA-512 family truncated to 48 bytes), for the checksums of the schema
// migrations. Uses libcrypto when the build found it, else the portable implementation.

#include <array>
#include <cstdint>
#include <string_view>

namespace velto::storage {

using Sha384Digest = std::array<std::uint8_t, 48>;

Sha384Digest sha384(std::string_view data);

// The portable implementation, always built so it can be checked against the known
// answers even where libcrypto serves.
Sha384Digest sha384_portable(std::string_view data);

}  // namespace velto::storage
