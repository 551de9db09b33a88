#pragma once
// Reading the text of an image with Tesseract, and the list of its languages.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/json_read.hpp"
#include "vision/ocr/tesseract.hpp"

namespace velto::vision::ocr {

struct OcrParameters {
    std::string image_data;  // Base64, bare or as a data URL
    std::string language;
    std::string image_format;
};
std::expected<OcrParameters, std::string> read_ocr_parameters(const nlohmann::json& value);

struct OcrResult {
    std::string text;
    float confidence = 85.0f;
    std::string language;
    std::uint64_t processing_time_ms = 0;
    nlohmann::ordered_json to_json() const;
};

struct LanguageInfo {
    std::string code;
    std::string name;
    bool installed = false;
    std::optional<float> size_mb;
    nlohmann::ordered_json to_json() const;
};

// A 32-bit float as JSON writes it: the shortest decimal that reads back as the same float.
double json_f32(float value);

// The Base64 text of `image_data`: after the first comma of a data URL (up to a second
// one), the whole text otherwise.
std::string_view base64_part(std::string_view image_data);

// Runs tesseract on the image file at `image` with the language's folder; the trimmed text.
// Errors: "Failed to execute tesseract: {reason}", "Tesseract failed: {stderr}", and the
// time-out of run_tesseract.
std::expected<std::string, core::AppError> run_tesseract_ocr(const std::filesystem::path& program,
                                                             const std::filesystem::path& image, std::string_view language,
                                                             const std::filesystem::path& tessdata,
                                                             std::chrono::milliseconds time_limit = kDefaultTimeLimit);

// The image is written for tesseract into this user's private temporary folder (`temp_dir`)
// and removed on every way out.
std::expected<OcrResult, core::AppError> extract_text_from_image(const OcrParameters& parameters, const OcrSetup& setup,
                                                                 const std::filesystem::path& temp_dir);

// The ten languages offered, installed when a language folder holds their data.
std::expected<std::vector<LanguageInfo>, core::AppError> get_available_languages(const OcrSetup& setup);

// A file of this user's private temporary folder for bytes handed to tesseract: created
// 0600 under a fresh name, removed when the holder ends.
class TempImage {
public:
    static std::expected<TempImage, core::AppError> write(const std::filesystem::path& dir, std::string_view extension,
                                                          std::string_view bytes);
    TempImage(TempImage&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempImage(const TempImage&) = delete;
    TempImage& operator=(const TempImage&) = delete;
    TempImage& operator=(TempImage&&) = delete;
    ~TempImage();
    const std::filesystem::path& path() const { return path_; }

private:
    explicit TempImage(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace velto::vision::ocr

namespace velto::core::json_read {
template <>
struct Reader<vision::ocr::OcrParameters> {
    static Read<vision::ocr::OcrParameters> read(const nlohmann::json& v) { return vision::ocr::read_ocr_parameters(v); }
};
}  // namespace velto::core::json_read
