#pragma once
// Test signing keys: a fresh Ed25519 pair, its public key in the configured key-file form,
// and signatures in the manifest's form, made as the publisher makes them.

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

#include "core/text.hpp"

namespace velto::desktop::updater::test {

inline std::string base64(std::string_view bytes) { return core::base64_encode(bytes); }

struct SigningKey {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

    SigningKey() {
        if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
        crypto_sign_keypair(pk.data(), sk.data());
    }
    // Base64 of "untrusted comment: …\n" + Base64("Ed" + key id + key) + "\n".
    std::string configured() const {
        std::string raw = "Ed12345678";
        raw.append(reinterpret_cast<const char*>(pk.data()), pk.size());
        return base64("untrusted comment: velto test key: 3837363534333231\n" + base64(raw) + "\n");
    }
    std::string sign(std::string_view bytes) const {
        std::array<unsigned char, crypto_sign_BYTES> sig{};
        crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             sk.data());
        return base64(std::string_view(reinterpret_cast<const char*>(sig.data()), sig.size()));
    }
    // The publisher's signature of one package of one version: over the statement naming
    // the version, the platform and the SHA-256 of the package.
    std::string sign_package(std::string_view version, std::string_view package,
                             std::string_view platform = "linux-x86_64") const {
        std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
        crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(package.data()), package.size());
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char b : digest) {
            hex += kHex[b >> 4];
            hex += kHex[b & 0x0f];
        }
        return sign("Velto update\nversion: " + std::string(version) + "\nplatform: " + std::string(platform) +
                    "\nsha256: " + hex + "\n");
    }
};

}  // namespace velto::desktop::updater::test
