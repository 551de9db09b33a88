#pragma once
// The rules every download of the program keeps, in one place: HTTPS only, redirects too;
// the server's certificate and name checked; time-outs, among them a floor on the speed (a
// transfer slower than 1 KiB/s for 30 s ends); a cap on the body's size. What is
// fetched, its headers, texts and limits stay with each caller.

#include <curl/curl.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace velto::core {

// "https://" in any case, with something after it.
bool is_https_address(std::string_view address);

struct HttpsLimits {
    const std::string& ca_file;  // empty: the system's authorities
    long connect_timeout_s;
    long total_timeout_s;
    std::uint64_t max_bytes;
    // Slower than this many bytes a second for this long ends the transfer with curl's
    // "Operation too slow" error; a server that trickles is not waited for to the total
    // time-out.
    long low_speed_bytes_per_s = 1024;
    long low_speed_time_s = 30;
};

// A client handle set for `address` under those rules (the caller adds its own options,
// performs and cleans it up through curl_library(), loaded by then), or why there is none:
// among the reasons, that libcurl cannot be loaded.
std::expected<CURL*, std::string> open_https(const std::string& address, const HttpsLimits& limits);

}  // namespace velto::core
