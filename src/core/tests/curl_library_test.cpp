// libcurl opened on first use: the system's library serves every function the program
// calls, and a library that cannot be opened, or lacks one of them, is named in the error.

#include "core/curl_library.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/https_download.hpp"

namespace velto::core {
namespace {

TEST(CurlLibrary, TheSystemLibraryIsOpenedOnceAndServesATransfer) {
    auto first = curl_library();
    ASSERT_TRUE(first.has_value()) << first.error();
    auto second = curl_library();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, *second);
    const CurlLibrary& lib = **first;
    EXPECT_STREQ(lib.easy_strerror(CURLE_OK), "No error");

    // A transfer through the handle open_https sets: port 9 of the loopback address, where
    // nothing listens, is refused.
    const std::string no_ca;
    auto handle = open_https("https://127.0.0.1:9/", {no_ca, 2, 2, 10});
    ASSERT_TRUE(handle.has_value()) << handle.error();
    curl_slist* headers = lib.slist_append(nullptr, "Accept: */*");
    ASSERT_NE(headers, nullptr);
    lib.easy_setopt(*handle, CURLOPT_HTTPHEADER, headers);
    EXPECT_EQ(lib.easy_perform(*handle), CURLE_COULDNT_CONNECT);
    long status = -1;
    EXPECT_EQ(lib.easy_getinfo(*handle, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
    EXPECT_EQ(status, 0);
    lib.easy_cleanup(*handle);
    lib.slist_free_all(headers);
}

TEST(CurlLibrary, ALibraryThatCannotServeIsNamedInTheError) {
    const struct {
        const char* file;
        const char* error_start;
    } cases[] = {
        {"libvelto-no-such-library.so.0", "the HTTP client library libvelto-no-such-library.so.0 could not be loaded: "},
        // The C library opens, but holds none of libcurl's functions.
        {"libc.so.6", "the HTTP client library libc.so.6 has no function curl_global_init"},
    };
    for (const auto& c : cases) {
        auto lib = load_curl_library(c.file);
        ASSERT_FALSE(lib.has_value()) << c.file;
        EXPECT_TRUE(lib.error().starts_with(c.error_start)) << lib.error();
    }
}

}  // namespace
}  // namespace velto::core
