// What counts as an HTTPS address decides what every download may reach; the transfer
// rules themselves are exercised against a loopback HTTPS server by the updater's and the
// language download's tests.

#include "core/https_download.hpp"

#include <gtest/gtest.h>

namespace velto::core {
namespace {

TEST(HttpsDownload, OnlyAnHttpsSchemeWithSomethingAfterItIsAnHttpsAddress) {
    const struct {
        const char* address;
        bool https;
    } cases[] = {
        {"https://example.org/a", true},
        {"HTTPS://example.org", true},
        {"HtTpS://x", true},
        {"https://", false},
        {"http://example.org", false},
        {"ftp://example.org", false},
        {" https://example.org", false},
        {"httpsx://example.org", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_https_address(c.address), c.https) << c.address;
}

TEST(HttpsDownload, AnAddressThatIsNotHttpsGetsNoClient) {
    const std::string no_ca;
    auto curl = open_https("http://127.0.0.1/file", {no_ca, 1, 1, 10});
    ASSERT_FALSE(curl.has_value());
    EXPECT_EQ(curl.error(), "only HTTPS addresses are allowed: http://127.0.0.1/file");
}

}  // namespace
}  // namespace velto::core
