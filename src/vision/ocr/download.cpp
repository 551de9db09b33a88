/*
 * Fetches one language file with libcurl and stores it in the download folder.
 * download_language_model checks the code, stops early if the language is already there, and has
 * fetch collect the whole body in memory before the disk is touched. During the transfer two
 * callbacks fill one Transfer, from which fetch then works out what to report. fetch gives
 * failures as plain text; its caller logs them and wraps them in an AppError.
 */
#include "vision/ocr/download.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "core/curl_library.hpp"
#include "core/files.hpp"
#include "core/https_download.hpp"
#include "core/logging.hpp"

namespace velto::vision::ocr {

namespace {

// Lives on fetch's stack and reaches the callbacks through libcurl's user pointer, so it must
// outlive easy_perform.
struct Transfer {
    std::string body;
    std::uint64_t max_bytes = 0;
    bool too_large = false;
    std::string reason;  // the reason phrase of the last status line
};

// libcurl stops the transfer when the returned count differs from the one it gave. The size is
// checked before appending, so the body never passes the cap: with a cap of 100 and 90 bytes held,
// a piece of 20 sets too_large and returns 0.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (transfer->body.size() + n > transfer->max_bytes) {
        transfer->too_large = true;
        return 0;
    }
    transfer->body.append(data, n);
    return n;
}

// Called for each header line. One transfer can bring several status lines, for example an interim
// answer before the final one; each overwrites the reason, so the last one stays.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 404 Not Found": what follows the code; HTTP/2 sends none.
        std::string_view rest = line.substr(std::min(line.find(' '), line.size()));
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        // Without a second space, as in "HTTP/2 404", find gives npos; min turns that into the
        // size, so the rest becomes empty instead of substr throwing.
        rest = rest.substr(std::min(rest.find(' '), rest.size()));
        while (!rest.empty() && (rest.front() == ' ')) rest.remove_prefix(1);
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
        transfer->reason = std::string(rest);
    }
    // Header lines that are not used must still be reported as consumed, or libcurl would end the
    // transfer.
    return size * count;
}

// Used when the status line brought no phrase. An unlisted status gives an empty text, and the
// message then carries the number alone.
std::string_view standard_reason(long status) {
    switch (status) {
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "";
    }
}

}  // namespace

std::string language_address(std::string_view base_url, std::string_view code) {
    while (base_url.ends_with('/')) base_url.remove_suffix(1);
    return fmt::format("{}/tesseract-ocr/tessdata/raw/main/{}.traineddata", base_url, code);
}

std::expected<std::string, std::string> fetch(const std::string& address, const DownloadOptions& options) {
    // The 1024 is the speed floor in bytes per second that goes with low_speed_time_s.
    auto opened = core::open_https(address, {options.ca_file, options.connect_timeout_s, options.total_timeout_s,
                                             options.max_bytes, 1024, options.low_speed_time_s});
    if (!opened) return std::unexpected(std::move(opened.error()));
    CURL* curl = *opened;
    const core::CurlLibrary& lib = **core::curl_library();  // loaded: the handle came from it
    Transfer transfer;
    transfer.max_bytes = options.max_bytes;
    // libcurl keeps this pointer and writes to it during the transfer, so the buffer must live
    // until the cleanup. It starts zeroed so that an unwritten message can be told apart below.
    char error[CURL_ERROR_SIZE] = {};
    lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header);
    lib.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    const CURLcode done = lib.easy_perform(curl);
    long status = 0;
    // Must come before easy_cleanup, after which the handle is no longer valid.
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    lib.easy_cleanup(curl);
    // Tested before the general failure: a stop from on_body comes back as a write error, whose
    // text would hide the real cause.
    if (transfer.too_large || done == CURLE_FILESIZE_EXCEEDED) {
        return std::unexpected(fmt::format("the file is larger than {} bytes", options.max_bytes));
    }
    if (done != CURLE_OK) return std::unexpected(std::string(error[0] != '\0' ? error : lib.easy_strerror(done)));
    // A transfer can finish well and still carry an error page; such a body must not be stored as
    // language data.
    if (status < 200 || status > 299) {
        const std::string reason = transfer.reason.empty() ? std::string(standard_reason(status)) : transfer.reason;
        return std::unexpected(reason.empty() ? fmt::format("HTTP error: {}", status)
                                              : fmt::format("HTTP error: {} {}", status, reason));
    }
    return std::move(transfer.body);
}

std::expected<core::CommandResponse, core::AppError> download_language_model(std::string_view code, const OcrSetup& setup,
                                                                             const DownloadOptions& options) {
    // The code becomes part of both the address and the file name, so it is checked before either
    // is built; "../eng" fails at its first dot.
    if (!is_language_code(code)) {
        return std::unexpected(core::AppError::invalid_parameter("languageCode", std::string(code),
                                                                 "must hold ASCII letters, digits and '_' only"));
    }
    core::Logger::log(core::LogCategory::System, fmt::format("Starting download for language: {}", code));
    if (setup.download_dir.empty()) {
        return std::unexpected(core::AppError::input_init(
            "Répertoire tessdata non trouvé. Veuillez installer Tesseract-OCR avec les données de langue"));
    }
    // This looks in the system's folders too, so a language installed there is not fetched again.
    if (folder_of_language(setup, code)) {
        return core::CommandResponse::make_success(core::ActionType::KeyPress,
                                                   fmt::format("Language {} already installed", code),
                                                   core::action_metadata::Key{"already_installed"});
    }
    const std::string address = language_address(options.base_url, code);
    core::Logger::log(core::LogCategory::System, fmt::format("Downloading from: {}", address));
    auto failed = [&](const std::string& text) {
        core::Logger::log(core::LogCategory::Error, fmt::format("Failed to download language {}: {}", code, text));
        return std::unexpected(core::AppError::input_init(fmt::format("Download failed: {}", text)));
    };
    auto body = fetch(address, options);
    if (!body) return failed(body.error());
    // The folder is made only once the body has arrived, so a failed transfer does not create it.
    if (auto made = core::files::ensure_private_dir(setup.download_dir); !made) return failed(made.error().message());
    const auto target = setup.download_dir / (std::string(code) + ".traineddata");
    if (auto written = core::files::write_private_file_atomic(target, *body); !written) return failed(written.error());
    core::Logger::log(core::LogCategory::System, fmt::format("Successfully downloaded language: {}", code));
    return core::CommandResponse::make_success(core::ActionType::KeyPress,
                                               fmt::format("Language {} downloaded successfully", code),
                                               core::action_metadata::Key{"download_complete"});
}

}  // namespace velto::vision::ocr
