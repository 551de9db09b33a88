#pragma once
// SHA-384 (the SHA-512 family truncated to 48 bytes), for the checksums of the schema
// migrations, computed here: the migration texts are a few kilobytes, and starting
// libcrypto's providers to digest them would cost the process about 3 MiB at every start.

#include <array>
#include <cstdint>
#include <string_view>

namespace velto::storage {

using Sha384Digest = std::array<std::uint8_t, 48>;

Sha384Digest sha384(std::string_view data);

// The same digest under the name the known-answer tests have always checked.
Sha384Digest sha384_portable(std::string_view data);

}  // namespace velto::storage
