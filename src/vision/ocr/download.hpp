#pragma once
// Fetching a Tesseract language into this user's language folder.
//
// HTTPS only, the peer verified, with time limits and a size cap; the file appears under its
// final name whole or not at all, so a broken download is never taken for an installed
// language.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "vision/ocr/tesseract.hpp"

namespace velto::vision::ocr {

// The settings the download reads, and their defaults.
inline constexpr std::string_view kBaseUrlSetting = "ocr_language_base_url";
inline constexpr std::string_view kCaFileSetting = "ocr_language_ca_file";
inline constexpr std::string_view kDefaultBaseUrl = "https://github.com";

struct DownloadOptions {
    std::string base_url = std::string(kDefaultBaseUrl);  // the path below is added to it
    std::string ca_file;                                  // empty: the system's authorities
    long connect_timeout_s = 20;
    long total_timeout_s = 600;
    long low_speed_time_s = 30;  // below 1 KiB/s for this long ends the download
    std::uint64_t max_bytes = 200ull * 1024 * 1024;
};

// "{base}/tesseract-ocr/tessdata/raw/main/{code}.traineddata"
std::string language_address(std::string_view base_url, std::string_view code);

// The whole body of an HTTPS GET, or the failure's text ("HTTP error: 404 Not Found", …).
std::expected<std::string, std::string> fetch(const std::string& address, const DownloadOptions& options);

std::expected<core::CommandResponse, core::AppError> download_language_model(std::string_view code, const OcrSetup& setup,
                                                                             const DownloadOptions& options);

}  // namespace velto::vision::ocr
