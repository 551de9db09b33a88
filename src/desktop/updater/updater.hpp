#pragma once
// Self-update: the publisher's manifest, the signed package, and the executable replaced.
//
// The endpoint answers a JSON manifest
//     {"version": "0.4.0", "notes": "…", "date": "2026-03-01T12:00:00Z",
//      "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<Base64>"}}}
// whose package is the new executable itself. The publisher signs, with Ed25519, the
// statement that binds the version to the package (signed_statement: the version, the
// platform and the SHA-256 of the package's bytes), so that no one serving the manifest can
// offer an older signed package as a newer version. The signature is checked against the
// configured public key, and the signed version must be newer than the running one, before
// a byte of the package is written; the executable is replaced whole (a private file in its
// own folder, synced, renamed over it), so a refused or broken download leaves the running
// program as it was.
//
// Every request is HTTPS with the peer and its name verified; redirects may only lead to
// HTTPS; a plain address is refused before anything is sent.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::desktop::updater {

// The settings read at set-up, and their defaults.
inline constexpr std::string_view kEndpointSetting = "update_endpoint";
inline constexpr std::string_view kCaFileSetting = "update_ca_file";
inline constexpr std::string_view kPublicKeySetting = "update_public_key";
inline constexpr std::string_view kDefaultEndpoint = "https://updates.velto.app/downloads/latest.json";
// Base64 of the two-line public key file of the release signing key.
inline constexpr std::string_view kDefaultPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHZlbHRvIHJlbGVhc2Uga2V5OiBGRjFBMEE2REE5NzhDNkU3ClJXVG54bmlwYlFvYS8vOUpiYW5jTU9PR0s0VWdHdj"
    "JhcEQ3WSswbkt0TFFvNStFdUtIa25mN1B5Cg==";
// The manifest's key for packages of this build.
inline constexpr std::string_view kPlatformKey = "linux-x86_64";

// ---- Versions ---------------------------------------------------------------------------

// MAJOR.MINOR.PATCH with an optional pre-release ("-rc.1") and build metadata ("+abc"),
// by the rules of semantic versioning; a leading "v" is allowed.
struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;  // the dot-separated pre-release identifiers
};
std::expected<Version, std::string> parse_version(std::string_view text);
// <0, 0, >0; build metadata takes no part, a pre-release comes before its release.
int compare_versions(const Version& a, const Version& b);

// ---- Keys and signatures ----------------------------------------------------------------

inline constexpr std::size_t kPublicKeyBytes = 32;
using PublicKey = std::array<unsigned char, kPublicKeyBytes>;

// The key file's form: Base64 of two lines, a comment and the Base64 of "Ed", an 8-byte
// key id and the 32-byte Ed25519 key.
std::expected<PublicKey, std::string> decode_public_key(std::string_view configured);
// `signature` is the Base64 of the 64-byte detached signature of `bytes`.
std::expected<void, std::string> verify_signature(std::string_view bytes, std::string_view signature, const PublicKey& key);

// What the publisher signs for one package of one version, line by line:
//     "Velto update\nversion: {version}\nplatform: linux-x86_64\nsha256: {64 lower-case hex}\n"
// with the version exactly as the manifest writes it.
std::string signed_statement(std::string_view version, std::string_view package);

// The package holds for this version over `current_version`: the signature is that of
// signed_statement(version, package), and the version is newer than the current one.
std::expected<void, std::string> verify_package(std::string_view version, std::string_view package,
                                                std::string_view signature, const PublicKey& key,
                                                std::string_view current_version);

// ---- Manifest -----------------------------------------------------------------------------

struct Update {
    std::string version;
    std::string current_version;
    std::optional<std::string> notes;  // trimmed; none when absent or blank
    std::optional<std::string> date;   // RFC 3339, as published
    std::string url;                   // HTTPS address of the package
    std::string signature;

    // The page's form: {"version", "currentVersion", "notes", "date"}.
    nlohmann::ordered_json describe() const;
    // Everything, to be held until the install takes it.
    nlohmann::json to_json() const;
    static std::optional<Update> from_json(const nlohmann::json& j);
};

// The update the manifest offers over `current_version`, none when its version is not
// newer; a manifest that cannot be read, or has no signed HTTPS package for this platform,
// is refused with what is wrong with it.
std::expected<std::optional<Update>, std::string> read_manifest(std::string_view text, std::string_view current_version);

// ---- Transfers ----------------------------------------------------------------------------

struct Settings {
    std::string endpoint = std::string(kDefaultEndpoint);
    std::string ca_file;  // empty: the system's authorities
    std::string public_key = std::string(kDefaultPublicKey);
    long connect_timeout_s = 20;
    long total_timeout_s = 900;
    std::uint64_t max_manifest_bytes = 1 << 20;
    std::uint64_t max_package_bytes = std::uint64_t{512} << 20;
};

// Called for each chunk received: the running total and the announced length, if any.
using Progress = std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;

// The whole body of an HTTPS GET. A status other than success is "{what} request failed
// with status: {code}".
std::expected<std::string, std::string> https_get(const std::string& address, const Settings& settings,
                                                  std::string_view accept, std::string_view what, std::uint64_t max_bytes,
                                                  const Progress& progress = {});

// ---- The updater ----------------------------------------------------------------------------

class Updater {
public:
    // Refuses settings it cannot work with: an endpoint that is not HTTPS, a key that does
    // not decode.
    static std::expected<Updater, std::string> create(Settings settings, std::string current_version);

    // Fetches and reads the manifest.
    std::expected<std::optional<Update>, std::string> check() const;

    // The package's bytes, once its signature holds for the update's version and that
    // version is newer than the running one (verify_package).
    std::expected<std::string, std::string> download_verified(const Update& update, const Progress& progress) const;

private:
    Updater(Settings settings, std::string current_version, PublicKey key)
        : settings_(std::move(settings)), current_version_(std::move(current_version)), key_(key) {}
    Settings settings_;
    std::string current_version_;
    PublicKey key_{};
};

// Writes `bytes` to a private file in the folder of `target`, gives it the permissions of
// `target`, syncs it, renames it over `target` and syncs the folder.
std::expected<void, std::string> replace_executable(const std::filesystem::path& target, std::string_view bytes);

// The running program's executable, resolved now (after a replacement the link names a
// deleted file).
std::expected<std::filesystem::path, std::string> running_executable();
// This process's own arguments, the program's name first.
std::vector<std::string> own_arguments();
// The arguments the new version starts with: these, without a desktop macro launch
// ("--run-macro ID", "--show-overlay"), which has been taken already and must not run the
// macro a second time.
std::vector<std::string> restart_arguments(std::vector<std::string> args);
// Flushes the log and replaces this process with `executable` run with `args`; returns
// only on failure, with its reason.
std::string restart_as(const std::filesystem::path& executable, const std::vector<std::string>& args);

}  // namespace velto::desktop::updater
