/*
 * Checks an address, has libcurl loaded and hands back an easy handle carrying the address and the
 * caller's limits. The address is tested first, so a refused one does not cause a load. Nothing is
 * transferred here, and each failure comes back as text.
 */
#include "core/https_download.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/curl_library.hpp"

namespace velto::core {

bool is_https_address(std::string_view address) {
    constexpr std::string_view scheme = "https://";
    // Refuses the bare scheme, 8 characters with nothing after it, and keeps std::equal from
    // reading past the end of a shorter address.
    if (address.size() <= scheme.size()) return false;
    // Only the address is lowered, since the scheme is in lower case already; the cast matters
    // because std::tolower is undefined for negative char values.
    return std::equal(scheme.begin(), scheme.end(), address.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::expected<CURL*, std::string> open_https(const std::string& address, const HttpsLimits& limits) {
    if (!is_https_address(address)) return std::unexpected(fmt::format("only HTTPS addresses are allowed: {}", address));
    auto loaded = curl_library();
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    const CurlLibrary& lib = **loaded;
    CURL* curl = lib.easy_init();
    if (curl == nullptr) return std::unexpected(std::string("the HTTP client could not be created"));
    lib.easy_setopt(curl, CURLOPT_URL, address.c_str());
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!limits.ca_file.empty()) lib.easy_setopt(curl, CURLOPT_CAINFO, limits.ca_file.c_str());
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connect_timeout_s);
    lib.easy_setopt(curl, CURLOPT_TIMEOUT, limits.total_timeout_s);
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes_per_s);
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.low_speed_time_s);
    lib.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    // Time-outs must not reach the process through SIGALRM.
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    return curl;
}

}  // namespace velto::core
