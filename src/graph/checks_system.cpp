// The checks of the machine's power supply and of the network.

#include <fmt/format.h>

#include "core/curl_library.hpp"
#include "core/logging.hpp"
#include "core/text.hpp"
#include "graph/checks.hpp"
#include "graph/checks_internal.hpp"
#include "graph/runtime.hpp"
#include "platform/platform.hpp"
#include "storage/settings.hpp"

namespace velto::graph::checks {

namespace {

// What a machine that cannot tell reports for either reading.
constexpr std::uint32_t kNoInformation = 255;
// The whole request, connection and TLS included.
constexpr long kInternetTimeoutMs = 3000;

core::AppError power_status_error() {
    return core::AppError(
        core::SystemError{core::system_error::CommandExecution{"UPower", "Failed to read system power status"}});
}

}  // namespace

ActionResult compare_battery(const GraphNode& node, platform::Platform* platform) {
    const bool percentage_mode = text_parameter(node.parameters, "mode") == "percentage";
    platform::Battery* battery = platform != nullptr ? platform->battery.get() : nullptr;
    if (battery == nullptr) return std::unexpected(power_status_error());
    auto status = battery->status();
    if (!status) return std::unexpected(power_status_error());
    bool result = false;
    if (percentage_mode) {
        const std::uint32_t charge = status->charge_percent ? *status->charge_percent : kNoInformation;
        result = compare_values(std::to_string(charge), text_parameter(node.parameters, "operator", "equals"),
                                std::to_string(integer_parameter(node.parameters, "value", 50)));
    } else {
        // An unknown power source is not taken for the mains.
        result = status->on_mains.value_or(false) == flag_parameter(node.parameters, "onAcPower", true);
    }
    if (result) return holds("Battery comparison succeeded");
    return fails("La comparaison de batterie a échoué");
}

std::string internet_check_address(storage::AppDatabase* database) {
    if (database != nullptr) {
        auto value = storage::settings::get_setting(*database, kInternetCheckAddressSetting);
        if (value && *value && !core::trim_unicode_whitespace(**value).empty())
            return std::string(core::trim_unicode_whitespace(**value));
    }
    return std::string(kDefaultInternetCheckAddress);
}

namespace {

// Whether the status line of a response arrived; the body is refused at its first byte.
struct Probe {
    bool answered = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    const std::size_t n = size * count;
    if (std::string_view(data, n).starts_with("HTTP/")) static_cast<Probe*>(user)->answered = true;
    return n;
}

// Refusing the body ends the transfer there: only the answer's arrival matters.
std::size_t on_body(char*, std::size_t, std::size_t, void*) { return 0; }

bool reaches(const std::string& address) {
    auto loaded = core::curl_library();
    if (!loaded) {
        core::Logger::log(core::LogCategory::Error, fmt::format("The internet check cannot connect: {}", loaded.error()));
        return false;
    }
    const core::CurlLibrary& lib = **loaded;
    CURL* curl = lib.easy_init();
    if (curl == nullptr) return false;
    Probe probe;
    lib.easy_setopt(curl, CURLOPT_URL, address.c_str());
    // Another scheme (file:, for one) would answer without any network.
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    lib.easy_setopt(curl, CURLOPT_USERAGENT, "Velto");
    lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, kInternetTimeoutMs);
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Through a proxy, its own "200 Connection established" is not the site's answer.
    lib.easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
    lib.easy_setopt(curl, CURLOPT_HEADERDATA, &probe);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
    const CURLcode code = lib.easy_perform(curl);
    if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT)
        core::Logger::log(core::LogCategory::Error, fmt::format("The internet check's address '{}' is not an http or https "
                                                                "address ({}): no connection can be detected through it",
                                                                address, lib.easy_strerror(code)));
    lib.easy_cleanup(curl);
    return probe.answered;
}

}  // namespace

ActionResult compare_internet_connected(storage::AppDatabase* database) {
    if (reaches(internet_check_address(database))) return holds("Internet connection comparison succeeded");
    return fails("Aucune connexion internet détectée");
}

}  // namespace velto::graph::checks
