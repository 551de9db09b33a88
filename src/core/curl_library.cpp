/*
 * Opens libcurl at run time and hands out its functions as a table of pointers. load_curl_library
 * only resolves the functions; curl_library adds the global initialisation and keeps the one
 * shared result.
 */
#include "core/curl_library.hpp"

#include "core/system_library.hpp"

#include <fmt/format.h>

namespace velto::core {

namespace {

constexpr const char* kCurlFile = "libcurl.so.4";

}  // namespace

std::expected<CurlLibrary, std::string> load_curl_library(const char* file_name) {
    CurlLibrary lib;
    // Pairs each exported name with the field that receives its address; the field's type must be
    // the signature of that very function.
    auto opened = open_system_library(
        file_name, "HTTP client library",
        {library_function("curl_global_init", lib.global_init), library_function("curl_easy_init", lib.easy_init),
         library_function("curl_easy_setopt", lib.easy_setopt), library_function("curl_easy_perform", lib.easy_perform),
         library_function("curl_easy_getinfo", lib.easy_getinfo), library_function("curl_easy_cleanup", lib.easy_cleanup),
         library_function("curl_easy_strerror", lib.easy_strerror), library_function("curl_slist_append", lib.slist_append),
         library_function("curl_slist_free_all", lib.slist_free_all)});
    if (!opened) return std::unexpected(opened.error());
    return lib;
}

std::expected<const CurlLibrary*, std::string> curl_library() {
    // A static local is initialised once even when threads race for it. A failure is kept as well,
    // so later calls return the same error without another attempt.
    static const std::expected<CurlLibrary, std::string> loaded = [] {
        auto lib = load_curl_library(kCurlFile);
        if (lib && lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return std::expected<CurlLibrary, std::string>(
                std::unexpect, fmt::format("the HTTP client library {} could not be initialised", kCurlFile));
        return lib;
    }();
    if (!loaded) return std::unexpected(loaded.error());
    // Points into the static, so it stays valid after the call and callers do not own it.
    return &*loaded;
}

}  // namespace velto::core
