#pragma once
// libcurl, opened the first time the program needs it. Linked into the executable it (and
// the TLS and directory libraries behind it) would be loaded and set up at every start,
// several MiB, for the few actions that reach the network.

#include <curl/curl.h>

#include <expected>
#include <string>

namespace velto::core {

// The functions of libcurl the program calls, each with libcurl's own signature.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

// The system's libcurl, opened and initialised once for the process (any thread may ask),
// or why it cannot be: "the HTTP client library libcurl.so.4 could not be loaded: …".
std::expected<const CurlLibrary*, std::string> curl_library();

// Opens the library of that file name and reads its functions, without initialising it;
// the library stays loaded for the life of the process.
std::expected<CurlLibrary, std::string> load_curl_library(const char* file_name);

}  // namespace velto::core
