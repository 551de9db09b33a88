/*
 * Finds, fetches, verifies and installs a new version of the program, then restarts into it.
 * Updater::create checks the settings, check() turns the manifest into an Update, and
 * download_verified() returns the package bytes only once their signature and version hold.
 * replace_executable() does no verification of its own, so it must be given bytes that have passed
 * that step. restart_as() then replaces the running process, using arguments that own_arguments()
 * and restart_arguments() can supply. Failures travel as readable text in std::expected, or as the
 * returned string in restart_as().
 */
#include "desktop/updater/updater.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>

#include "core/curl_library.hpp"
#include "core/files.hpp"
#include "core/https_download.hpp"
#include "core/json_text.hpp"
#include "core/logging.hpp"
#include "core/text.hpp"
#include "core/version.hpp"

namespace velto::desktop::updater {

namespace fs = std::filesystem;

namespace {

// The static runs sodium_init once, even with several threads calling. It returns 1 when the
// library was already started, so anything from 0 up counts as success.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Decodes standard Base64 with padding, skipping spaces and line breaks. Four characters give at
// most three bytes, so a buffer as long as the text is always large enough; it is cut to the real
// length afterwards.
std::optional<std::string> from_base64(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Because an end pointer is passed, libsodium may stop at the first foreign character without
    // reporting an error. Comparing that pointer with the end of the text is what refuses trailing
    // garbage.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), "\n\r ",
                          &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

// Accepts "0" but not "01" or an empty part. from_chars stops at the first character that is not a
// digit, so "1x" is caught by the end check, and a value above 64 bits by the error code.
std::optional<std::uint64_t> number_of(std::string_view part) {
    if (part.empty() || (part.size() > 1 && part.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

bool is_identifier(std::string_view part) {
    // isalnum is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    return !part.empty() && std::all_of(part.begin(), part.end(),
                                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-'; });
}

// An empty part would count as numeric, so parse_version tests is_identifier first.
bool is_numeric(std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Gives one part more than there are separators, so "1..3" yields "1", "" and "3", and an empty
// text yields one empty part. Callers rely on this to refuse empty parts. The views point into the
// caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(by);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// ---- HTTPS ----

struct Transfer {
    std::string body;
    std::uint64_t max_bytes = 0;
    // libcurl reports a stopped write only as a general write error; this flag lets https_get tell
    // the size limit from other failures.
    bool too_large = false;
    CURL* curl = nullptr;
    const core::CurlLibrary* lib = nullptr;
    // May point to an empty function, so both the pointer and the function are tested before the
    // call.
    const Progress* progress = nullptr;
};

// Called by libcurl for each received chunk. A chunk that would pass the limit is dropped whole:
// with a limit of 10 and 8 bytes stored, 3 more make 11, so nothing is added. Returning fewer
// bytes than were offered makes libcurl abort the transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (transfer->body.size() + n > transfer->max_bytes) {
        transfer->too_large = true;
        return 0;
    }
    transfer->body.append(data, n);
    if (transfer->progress != nullptr && *transfer->progress) {
        // libcurl gives -1 when the server announced no length; total then stays empty, so the
        // receiver must cope with an unknown size.
        curl_off_t length = -1;
        transfer->lib->easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        std::optional<std::uint64_t> total;
        if (length >= 0) total = static_cast<std::uint64_t>(length);
        (*transfer->progress)(transfer->body.size(), total);
    }
    return n;
}

std::string os_error(int code) { return std::strerror(code); }

// RFC 3339 date-time, e.g. "2026-03-01T12:00:00Z" or "2026-03-01T12:00:00.5+02:00".
bool is_date_time(const std::string& text) {
    // Compiled once, as building a regex is costly. Hours run to 23 and minutes to 59, while
    // second 60 is let through for leap seconds. regex_match needs the whole text to fit, so extra
    // characters on either side are refused.
    static const std::regex form(
        R"(\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])[Tt ]([01]\d|2[0-3]):[0-5]\d:([0-5]\d|60)(\.\d+)?([Zz]|[+-]([01]\d|2[0-3]):[0-5]\d))");
    return std::regex_match(text, form);
}

}  // namespace

// ---- Versions ----

std::expected<Version, std::string> parse_version(std::string_view text) {
    // Copied before the prefix is removed, so that errors quote the text as it was given.
    const std::string shown(text);
    auto bad = [&](std::string_view why) { return std::unexpected(fmt::format("\"{}\" is not a version: {}", shown, why)); };
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    // Build metadata has to come off before the search for a dash, since it may hold one itself:
    // in "1.0.0+a-b" the "b" would otherwise be taken for a pre-release. It is checked for form
    // but not stored, so it cannot affect the order.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        for (std::string_view part : split(text.substr(plus + 1), '.'))
            if (!is_identifier(part)) return bad("its build metadata is malformed");
        text = text.substr(0, plus);
    }
    Version v;
    // Only the first dash separates; later ones belong to the identifiers, so "1.0.0-a-b" has the
    // single pre-release part "a-b".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        for (std::string_view part : split(text.substr(dash + 1), '.')) {
            if (!is_identifier(part)) return bad("its pre-release is malformed");
            // number_of also fails above 64 bits, so every numeric part that is stored can be
            // converted again. compare_versions depends on this.
            if (is_numeric(part) && !number_of(part)) return bad("a numeric pre-release part has a leading zero");
            v.pre.emplace_back(part);
        }
        text = text.substr(0, dash);
    }
    const auto parts = split(text, '.');
    if (parts.size() != 3) return bad("it must be MAJOR.MINOR.PATCH");
    const auto major = number_of(parts[0]), minor = number_of(parts[1]), patch = number_of(parts[2]);
    if (!major || !minor || !patch) return bad("MAJOR.MINOR.PATCH must be numbers without leading zeros");
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

// Returns -1, 0 or 1. The three numbers decide first; pre-release parts matter only when those are
// equal.
int compare_versions(const Version& a, const Version& b) {
    for (auto [x, y] : {std::pair{a.major, b.major}, std::pair{a.minor, b.minor}, std::pair{a.patch, b.patch}})
        if (x != y) return x < y ? -1 : 1;
    // When one side has no pre-release, that side is the release and ranks higher: 1.0.0 comes
    // after 1.0.0-rc.1. Two releases are equal.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
    for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
        const std::string& x = a.pre[i];
        const std::string& y = b.pre[i];
        const bool nx = is_numeric(x), ny = is_numeric(y);
        if (nx && ny) {
            // Dereferenced without a test because parse_version stores only numeric parts that
            // fit. A Version filled in any other way must keep to that rule.
            const auto vx = *number_of(x), vy = *number_of(y);
            if (vx != vy) return vx < vy ? -1 : 1;
        } else if (nx != ny) {
            return nx ? -1 : 1;  // numbers come before words
        } else if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // All shared parts are equal here, so the longer list wins: alpha comes before alpha.1.
    if (a.pre.size() == b.pre.size()) return 0;
    return a.pre.size() < b.pre.size() ? -1 : 1;
}

// ---- Keys and signatures ----

std::expected<PublicKey, std::string> decode_public_key(std::string_view configured) {
    // The setting is Base64 around a small text file whose second line is Base64 again, so
    // decoding happens twice.
    const auto file = from_base64(core::trim_unicode_whitespace(configured));
    if (!file) return std::unexpected(std::string("the public key is not Base64 text"));
    // The lines are views into the decoded file, which therefore has to stay alive until the key
    // has been copied out.
    const auto lines = split(*file, '\n');
    if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:"))
        return std::unexpected(std::string("the public key is not a key file (a comment line, then the key)"));
    std::string_view line = lines[1];
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto raw = from_base64(line);
    // The layout is "Ed", an 8-byte key id and the key itself. The exact length check is what
    // makes the fixed-size copy from offset 10 valid. The key id is skipped, not compared with
    // anything.
    if (!raw || raw->size() != 2 + 8 + kPublicKeyBytes || !raw->starts_with("Ed"))
        return std::unexpected(std::string("the public key is not an Ed25519 key"));
    PublicKey key{};
    std::memcpy(key.data(), raw->data() + 10, kPublicKeyBytes);
    return key;
}

std::expected<void, std::string> verify_signature(std::string_view bytes, std::string_view signature, const PublicKey& key) {
    const auto raw = from_base64(core::trim_unicode_whitespace(signature));
    // The verify call reads exactly crypto_sign_BYTES through a bare pointer, so a shorter
    // signature must be turned away first. Decoding the signature has also made sure that
    // libsodium is started.
    if (!raw || raw->size() != crypto_sign_BYTES)
        return std::unexpected(std::string("the package signature is not a Base64 Ed25519 signature"));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(raw->data()),
                                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key.data()) != 0) {
        return std::unexpected(std::string("the package signature does not match the public key"));
    }
    return {};
}

// Builds the exact bytes that the publisher signs: version, platform and the digest of the
// package. Any difference, even in the final newline, makes every signature fail. The start result
// can be ignored here because verify_signature refuses everything if libsodium did not start.
std::string signed_statement(std::string_view version, std::string_view package) {
    (void)sodium_ready();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(package.data()), package.size());
    std::string hex;
    // Two digits per byte keep leading zeros, so 10 becomes "0a" and the digest always has 64
    // characters.
    for (unsigned char b : digest) hex += fmt::format("{:02x}", b);
    return fmt::format("Velto update\nversion: {}\nplatform: {}\nsha256: {}\n", version, kPlatformKey, hex);
}

std::expected<void, std::string> verify_package(std::string_view version, std::string_view package,
                                                std::string_view signature, const PublicKey& key,
                                                std::string_view current_version) {
    // The version goes into the statement, so a manifest that names another version than the
    // signed one fails here. Only after this check is the version text known to come from the
    // key's holder, and only then is it compared.
    if (auto verified = verify_signature(signed_statement(version, package), signature, key); !verified) return verified;
    auto signed_version = parse_version(version);
    if (!signed_version) return std::unexpected(signed_version.error());
    auto current = parse_version(current_version);
    if (!current) return std::unexpected(current.error());
    // Equal versions are refused as well as older ones, so a correctly signed old package cannot
    // take the program back to an earlier version.
    if (compare_versions(*signed_version, *current) <= 0)
        return std::unexpected(
            fmt::format("the signed version {} is not newer than the installed version {}", version, current_version));
    return {};
}

// ---- Manifest ----

nlohmann::ordered_json Update::describe() const {
    // The ordered type keeps the keys in the order they are set. The package address and signature
    // are left out; to_json carries them.
    nlohmann::ordered_json out;
    out["version"] = version;
    out["currentVersion"] = current_version;
    out["notes"] = notes ? nlohmann::ordered_json(*notes) : nlohmann::ordered_json(nullptr);
    out["date"] = date ? nlohmann::ordered_json(*date) : nlohmann::ordered_json(nullptr);
    return out;
}

// The full form, from which from_json can rebuild the update. Absent notes and dates are written
// as null, which from_json reads back as absent.
nlohmann::json Update::to_json() const {
    nlohmann::json j = {{"version", version}, {"currentVersion", current_version}, {"url", url}, {"signature", signature}};
    j["notes"] = notes ? nlohmann::json(*notes) : nlohmann::json(nullptr);
    j["date"] = date ? nlohmann::json(*date) : nlohmann::json(nullptr);
    return j;
}

// Checks only that the four required fields are text. Their content is not judged here:
// download_verified checks the version and signature before it hands out a package.
std::optional<Update> Update::from_json(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    Update u;
    auto version = text("version"), current = text("currentVersion"), url = text("url"), signature = text("signature");
    if (!version || !current || !url || !signature) return std::nullopt;
    u.version = *version;
    u.current_version = *current;
    u.url = *url;
    u.signature = *signature;
    u.notes = text("notes");
    u.date = text("date");
    return u;
}

// Has three outcomes: an error, a success without an update when the offered version is not newer,
// and a success with one.
std::expected<std::optional<Update>, std::string> read_manifest(std::string_view text, std::string_view current_version) {
    auto bad = [](std::string_view why) {
        return std::unexpected(fmt::format("the update manifest is malformed: {}", why));
    };
    auto parsed = core::parse_json_text(text);
    if (!parsed) return bad(parsed.error());
    const nlohmann::json& m = *parsed;
    if (!m.is_object()) return bad("it is not a JSON object");
    const auto version = m.find("version");
    if (version == m.end() || !version->is_string()) return bad("\"version\" is missing or not text");
    auto offered = parse_version(version->get<std::string>());
    if (!offered) return bad(offered.error());
    auto current = parse_version(current_version);
    // Returned without the manifest prefix, because a bad installed version is not the manifest's
    // fault.
    if (!current) return std::unexpected(current.error());

    Update u;
    u.version = version->get<std::string>();
    u.current_version = std::string(current_version);
    if (const auto notes = m.find("notes"); notes != m.end() && !notes->is_null()) {
        if (!notes->is_string()) return bad("\"notes\" is not text");
        // get_ref gives the string inside the JSON value. With a temporary copy, the trimmed view
        // would point at freed memory.
        const std::string_view trimmed = core::trim_unicode_whitespace(notes->get_ref<const std::string&>());
        if (!trimmed.empty()) u.notes = std::string(trimmed);
    }
    if (const auto date = m.find("date"); date != m.end() && !date->is_null()) {
        if (!date->is_string() || !is_date_time(date->get<std::string>()))
            return bad("\"date\" is not an RFC 3339 date and time");
        u.date = date->get<std::string>();
    }
    const auto platforms = m.find("platforms");
    if (platforms == m.end() || !platforms->is_object()) return bad("\"platforms\" is missing or not an object");
    // Only this platform's entry is looked at, so faults in the entries of other platforms do not
    // matter.
    const auto mine = platforms->find(kPlatformKey);
    if (mine == platforms->end() || !mine->is_object()) return bad(fmt::format("it offers no package for {}", kPlatformKey));
    const auto url = mine->find("url");
    if (url == mine->end() || !url->is_string() || !core::is_https_address(url->get<std::string>()))
        return bad("the package address is missing or not HTTPS");
    const auto signature = mine->find("signature");
    if (signature == mine->end() || !signature->is_string() ||
        core::trim_unicode_whitespace(signature->get_ref<const std::string&>()).empty())
        return bad("the package is not signed");
    u.url = url->get<std::string>();
    u.signature = signature->get<std::string>();

    // Compared last, so a malformed or unsigned manifest is reported even when its version is not
    // newer than the installed one.
    if (compare_versions(*offered, *current) <= 0) return std::optional<Update>();
    return std::optional<Update>(std::move(u));
}

// ---- Transfers ----

std::expected<std::string, std::string> https_get(const std::string& address, const Settings& settings,
                                                  std::string_view accept, std::string_view what, std::uint64_t max_bytes,
                                                  const Progress& progress) {
    // The handle returned here belongs to this function, which must release it on every path after
    // this check. That is why no return stands between here and the cleanup.
    auto opened =
        core::open_https(address, {settings.ca_file, settings.connect_timeout_s, settings.total_timeout_s, max_bytes});
    if (!opened) return std::unexpected(std::move(opened.error()));
    CURL* curl = *opened;
    const core::CurlLibrary& lib = **core::curl_library();  // loaded: the handle came from it
    // libcurl holds bare pointers to this object, the error buffer and the header list, so all of
    // them must outlive the transfer.
    Transfer transfer;
    transfer.max_bytes = max_bytes;
    transfer.curl = curl;
    transfer.lib = &lib;
    transfer.progress = &progress;
    char error[CURL_ERROR_SIZE] = {};
    const std::string accept_header = fmt::format("Accept: {}", accept);
    curl_slist* headers = lib.slist_append(nullptr, accept_header.c_str());
    const std::string agent = fmt::format("velto-updater/{}", core::kVersion);
    // Makes libcurl fail on status 400 and above instead of delivering the error page as the body.
    lib.easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib.easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    const CURLcode done = lib.easy_perform(curl);
    long status = 0;
    // The status must be read before the cleanup, which frees the handle. The headers are freed
    // after it because the handle still refers to them.
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib.easy_cleanup(curl);
    lib.slist_free_all(headers);
    // Tested first because an aborted write also leaves an error in the result code, which would
    // otherwise hide the real cause. The second condition covers a transfer that libcurl itself
    // stopped for its size.
    if (transfer.too_large || done == CURLE_FILESIZE_EXCEEDED)
        return std::unexpected(fmt::format("the {} is larger than {} bytes", what, max_bytes));
    // A final status such as 304 is no error to libcurl, so anything outside 200 to 299 is refused
    // here.
    if (done == CURLE_HTTP_RETURNED_ERROR || (done == CURLE_OK && (status < 200 || status > 299)))
        return std::unexpected(fmt::format("{} request failed with status: {}", what, status));
    // The buffer holds the more specific message, but libcurl does not fill it for every failure;
    // it starts zeroed, so an empty one falls back to the general text.
    if (done != CURLE_OK) return std::unexpected(std::string(error[0] != '\0' ? error : lib.easy_strerror(done)));
    return std::move(transfer.body);
}

// ---- The updater ----

std::expected<Updater, std::string> Updater::create(Settings settings, std::string current_version) {
    // Everything that can be wrong without a network is found here, so an Updater always holds a
    // decoded key, an HTTPS endpoint and a readable version.
    if (!core::is_https_address(settings.endpoint))
        return std::unexpected(fmt::format("the update endpoint is not an HTTPS address: {}", settings.endpoint));
    auto key = decode_public_key(settings.public_key);
    if (!key) return std::unexpected(key.error());
    if (auto current = parse_version(current_version); !current) return std::unexpected(current.error());
    return Updater(std::move(settings), std::move(current_version), *key);
}

std::expected<std::optional<Update>, std::string> Updater::check() const {
    auto body = https_get(settings_.endpoint, settings_, "application/json", "Manifest", settings_.max_manifest_bytes);
    if (!body) return std::unexpected(std::move(body.error()));
    return read_manifest(*body, current_version_);
}

// Holds the whole package in memory and returns it only after verification, so a caller never
// receives unverified bytes. The comparison uses the updater's own current version, not the one
// stored in the update, which may have come from JSON.
std::expected<std::string, std::string> Updater::download_verified(const Update& update, const Progress& progress) const {
    auto package =
        https_get(update.url, settings_, "application/octet-stream", "Download", settings_.max_package_bytes, progress);
    if (!package) return std::unexpected(std::move(package.error()));
    if (auto verified = verify_package(update.version, *package, update.signature, key_, current_version_); !verified)
        return std::unexpected(std::move(verified.error()));
    return package;
}

std::expected<void, std::string> replace_executable(const fs::path& target, std::string_view bytes) {
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
        return std::unexpected(fmt::format("cannot inspect {}: {}", target.string(), os_error(errno)));
    // A bare file name has no parent path, and opening an empty path would fail, so the current
    // directory stands in for it.
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return std::unexpected(fmt::format("cannot create a file in {}: {}", dir.string(), os_error(errno)));
    // The old file's permissions, without set-id bits; its owner can always run it.
    const mode_t mode = (old.st_mode & 0777) | S_IRUSR | S_IWUSR | S_IXUSR;
    // An old mode of 0644 becomes 0744, and 04755 becomes 0755. The new file is created relative
    // to the open directory.
    auto written = core::files::write_file_atomic_at(dir_fd, target.filename().string(), bytes, mode, "update-");
    ::close(dir_fd);
    if (written) return {};
    // The failure carries its own error code, so the close above cannot disturb it by changing
    // errno. Its step is matched by exact wording, and any other step is put straight into the
    // last message.
    const core::files::AtomicWriteFailure& failure = written.error();
    if (failure.step == "create a temporary file for")
        return std::unexpected(fmt::format("cannot create a file in {}: {}", dir.string(), os_error(failure.code)));
    if (failure.step == "replace")
        return std::unexpected(fmt::format("cannot replace {}: {}", target.string(), os_error(failure.code)));
    return std::unexpected(
        fmt::format("cannot {} the new version of {}: {}", failure.step, target.string(), os_error(failure.code)));
}

std::expected<fs::path, std::string> running_executable() {
    auto exe = core::files::running_executable();
    if (!exe) return std::unexpected(fmt::format("cannot find the running executable: {}", exe.error()));
    return exe;
}

std::vector<std::string> own_arguments() {
    // The kernel ends each argument with a zero byte. If the file cannot be read, the list is
    // empty, and restart_as then supplies a program name.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::string current;
    for (char c : all) {
        if (c == '\0') {
            // Pushed even when empty, so an empty argument keeps its place. A moved-from string
            // has no specified content, hence the explicit clear.
            args.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) args.push_back(std::move(current));
    return args;
}

// Removes the arguments that asked for one particular macro run, so that the restarted program
// does not repeat it. The first entry is the program's name and is exempt from both tests.
std::vector<std::string> restart_arguments(std::vector<std::string> args) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0 && args[i] == "--run-macro") {
            // Together with the loop's own step this passes two entries. If the flag stands last,
            // the index simply runs past the end and the loop stops.
            ++i;  // and its macro id
            continue;
        }
        if (i > 0 && args[i] == "--show-overlay") continue;
        kept.push_back(std::move(args[i]));
    }
    return kept;
}

// Returns only on failure, with the reason; on success the new program takes over the same
// process. Output still buffered in memory would vanish with the old program, so it is flushed
// first.
std::string restart_as(const fs::path& executable, const std::vector<std::string>& args) {
    core::logging::flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<char*> argv;
    // execv wants writable char pointers, which the const arguments cannot give. The pointers are
    // taken only once the copy is complete, since adding a string later could move the others.
    std::vector<std::string> copy = args;
    if (copy.empty()) copy.push_back(executable.string());
    for (auto& a : copy) argv.push_back(a.data());
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    ::execv(executable.c_str(), argv.data());
    return fmt::format("cannot start {}: {}", executable.string(), os_error(errno));
}

}  // namespace velto::desktop::updater
