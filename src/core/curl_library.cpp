#include "core/curl_library.hpp"

#include <dlfcn.h>
#include <fmt/format.h>

namespace velto::core {

namespace {

constexpr const char* kCurlFile = "libcurl.so.4";

template <typename Fn>
bool resolve(void* handle, const char* symbol, Fn& out) {
    out = reinterpret_cast<Fn>(dlsym(handle, symbol));
    return out != nullptr;
}

}  // namespace

std::expected<CurlLibrary, std::string> load_curl_library(const char* file_name) {
    void* handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return std::unexpected(
            fmt::format("the HTTP client library {} could not be loaded: {}", file_name, why ? why : "unknown reason"));
    }
    CurlLibrary lib;
    const char* missing = nullptr;
    if (!resolve(handle, "curl_global_init", lib.global_init)) missing = "curl_global_init";
    else if (!resolve(handle, "curl_easy_init", lib.easy_init)) missing = "curl_easy_init";
    else if (!resolve(handle, "curl_easy_setopt", lib.easy_setopt)) missing = "curl_easy_setopt";
    else if (!resolve(handle, "curl_easy_perform", lib.easy_perform)) missing = "curl_easy_perform";
    else if (!resolve(handle, "curl_easy_getinfo", lib.easy_getinfo)) missing = "curl_easy_getinfo";
    else if (!resolve(handle, "curl_easy_cleanup", lib.easy_cleanup)) missing = "curl_easy_cleanup";
    else if (!resolve(handle, "curl_easy_strerror", lib.easy_strerror)) missing = "curl_easy_strerror";
    else if (!resolve(handle, "curl_slist_append", lib.slist_append)) missing = "curl_slist_append";
    else if (!resolve(handle, "curl_slist_free_all", lib.slist_free_all)) missing = "curl_slist_free_all";
    if (missing != nullptr) {
        dlclose(handle);
        return std::unexpected(fmt::format("the HTTP client library {} has no function {}", file_name, missing));
    }
    return lib;
}

std::expected<const CurlLibrary*, std::string> curl_library() {
    static const std::expected<CurlLibrary, std::string> loaded = [] {
        auto lib = load_curl_library(kCurlFile);
        if (lib && lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return std::expected<CurlLibrary, std::string>(
                std::unexpect, fmt::format("the HTTP client library {} could not be initialised", kCurlFile));
        return lib;
    }();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

}  // namespace velto::core
