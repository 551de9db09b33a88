/*
 * Turns a Base64 image into text by way of a temporary file and the tesseract program, and lists
 * the offered languages. extract_text_from_image checks the names, decodes the image, finds
 * program and language folder, and only then writes the file and runs tesseract on it. TempImage
 * owns that file and removes it in its destructor, so error returns need no clean-up of their own.
 * The result types write themselves as JSON with a fixed key order.
 */
#include "vision/ocr/ocr.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/logging.hpp"
#include "vision/search/image_search.hpp"

namespace velto::vision::ocr {

namespace fs = std::filesystem;

namespace {

// One offered language. The estimate, in megabytes, is shown only while the language is not
// installed.
struct LanguageRow {
    std::string_view code;
    std::string_view name;
    float estimate_mb;
};
constexpr std::array<LanguageRow, 10> kLanguages{{
    {"eng", "English", 22.4f},
    {"fra", "Français", 13.6f},
    {"spa", "Español", 14.2f},
    {"deu", "Deutsch", 15.1f},
    {"ita", "Italiano", 12.0f},
    {"por", "Português", 12.0f},
    {"rus", "Русский", 12.0f},
    {"jpn", "日本語", 12.0f},
    {"chi_sim", "简体中文", 12.0f},
    {"chi_tra", "繁體中文", 12.0f},
}};

// The format becomes a file extension, so separators and dots must not pass: "png" is accepted,
// "a/b" and an empty text are not. Plain ASCII ranges keep the test independent of the locale.
bool is_format(std::string_view format) {
    if (format.empty()) return false;
    for (char ch : format) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::expected<OcrParameters, std::string> read_ocr_parameters(const nlohmann::json& value) {
    OcrParameters p;
    core::json_read::FieldCursor c(value, "OcrParameters", 3);
    c.required("image_data", p.image_data);
    c.required("language", p.language);
    c.required("image_format", p.image_format);
    c.finish();
    // Asked once, after finish, so that p is returned only if the cursor reports no failure for
    // the object as a whole.
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

// Widening the float directly would expose its rounding: 22.4f would be written as
// 22.399999618530273. Going through the shortest text "22.4" gives the double nearest to that
// decimal.
double json_f32(float value) { return std::strtod(fmt::format("{}", value).c_str(), nullptr); }

nlohmann::ordered_json OcrResult::to_json() const {
    nlohmann::ordered_json j;
    j["text"] = text;
    j["confidence"] = json_f32(confidence);
    j["language"] = language;
    j["processing_time_ms"] = processing_time_ms;
    return j;
}

nlohmann::ordered_json LanguageInfo::to_json() const {
    nlohmann::ordered_json j;
    j["code"] = code;
    j["name"] = name;
    j["installed"] = installed;
    // An unknown size is written as null, so the key is present either way.
    j["size_mb"] = size_mb ? nlohmann::ordered_json(json_f32(*size_mb)) : nlohmann::ordered_json(nullptr);
    return j;
}

// "data:image/png;base64,AAAA" gives "AAAA". A data URL without a comma is returned whole and left
// to the decoder to judge. The result is a view into the argument, which must therefore outlive
// it.
std::string_view base64_part(std::string_view image_data) {
    if (image_data.size() > 4 && image_data.starts_with("data:")) {
        const auto comma = image_data.find(',');
        if (comma == std::string_view::npos) return image_data;
        std::string_view rest = image_data.substr(comma + 1);
        return rest.substr(0, rest.find(','));
    }
    return image_data;
}

std::expected<TempImage, core::AppError> TempImage::write(const fs::path& dir, std::string_view extension,
                                                          std::string_view bytes) {
    std::string name = (dir / ("velto_ocr_XXXXXX." + std::string(extension))).string();
    // mkstemps replaces the six X in place, so name holds the real path afterwards. The suffix
    // length counts the dot too: 4 for "png".
    const int fd = mkstemps(name.data(), static_cast<int>(extension.size() + 1));
    if (fd < 0) {
        return std::unexpected(core::with_context("Failed to save temporary image file", std::strerror(errno)));
    }
    // The holder takes the name as soon as the file exists, so the error returns below remove a
    // half-written file.
    TempImage image{fs::path(name)};
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked; done keeps the position and the loop sends the
        // rest. An interrupted call is simply repeated.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, because close may change errno.
            const int code = errno;
            ::close(fd);
            return std::unexpected(core::with_context("Failed to save temporary image file", std::strerror(code)));
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a write failure only at close, so an error here also means the
    // image cannot be relied on.
    if (::close(fd) != 0) {
        return std::unexpected(core::with_context("Failed to save temporary image file", std::strerror(errno)));
    }
    return image;
}

// A moved-from holder has an empty path, so only the last owner removes the file. The error_code
// form keeps remove from throwing file-system errors out of a destructor; a failure is only
// logged.
TempImage::~TempImage() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove(path_, ec);
    if (ec) core::Logger::log(core::LogCategory::Error, fmt::format("Failed to cleanup temp file: {}", ec.message()));
}

std::expected<std::string, core::AppError> run_tesseract_ocr(const fs::path& program, const fs::path& image,
                                                             std::string_view language, const fs::path& tessdata,
                                                             std::chrono::milliseconds time_limit) {
    // The name "stdout" makes tesseract print the text instead of creating a file. The arguments
    // go as separate strings without a shell, so spaces in paths need no quoting.
    auto out = run_tesseract(
        {program.string(), "--tessdata-dir", tessdata.string(), image.string(), "stdout", "-l", std::string(language)},
        time_limit, "Failed to execute tesseract");
    if (!out) return std::unexpected(std::move(out.error()));
    return trim(utf8_lossy(*out));
}

std::expected<OcrResult, core::AppError> extract_text_from_image(const OcrParameters& parameters, const OcrSetup& setup,
                                                                 const fs::path& temp_dir) {
    // Both texts reach a file name: nothing but plain names gets that far.
    if (!is_format(parameters.image_format)) {
        return std::unexpected(core::AppError::invalid_parameter("image_format", parameters.image_format,
                                                                 "must hold ASCII letters and digits only"));
    }
    if (!is_language_code(parameters.language)) {
        return std::unexpected(core::AppError::invalid_parameter("language", parameters.language,
                                                                 "must hold ASCII letters, digits and '_' only"));
    }
    // The reported time covers decoding, the look-ups, the temporary file and the tesseract run.
    const auto started = std::chrono::steady_clock::now();
    core::Logger::log(core::LogCategory::System,
                      fmt::format("Starting OCR extraction for language: {}", parameters.language));

    auto bytes = search::decode_base64(base64_part(parameters.image_data));
    if (!bytes) {
        return std::unexpected(
            core::AppError::input_init(fmt::format("Failed to decode base64 image data: {}", bytes.error())));
    }
    // The program and the folders are looked up before the image is written, so a missing
    // installation leaves nothing to clean up.
    auto program = tesseract_program(setup);
    if (!program) return std::unexpected(std::move(program.error()));
    if (setup.language_folders().empty()) {
        return std::unexpected(core::AppError::input_init(
            "Répertoire tessdata non trouvé. Veuillez installer Tesseract-OCR avec les données de langue"));
    }
    // The case of no folder at all was answered above; an empty result here means that folders
    // exist but none holds this language.
    const auto folder = folder_of_language(setup, parameters.language);
    if (!folder) {
        return std::unexpected(core::AppError::invalid_parameter(
            "language", parameters.language, fmt::format("Language model {} not found", parameters.language)));
    }
    std::string text;
    {
        // The enclosing block ends the holder once the text is read, so the file is gone before
        // the elapsed time is taken.
        auto image = TempImage::write(temp_dir, parameters.image_format,
                                      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (!image) return std::unexpected(std::move(image.error()));
        auto read = run_tesseract_ocr(*program, image->path(), parameters.language, *folder, setup.time_limit);
        if (!read) return std::unexpected(std::move(read.error()));
        text = std::move(*read);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    core::Logger::log(core::LogCategory::System, fmt::format("OCR extraction completed in {}ms", elapsed.count()));
    // The 85 is a fixed value; no confidence is read from tesseract's output.
    return OcrResult{std::move(text), 85.0f, parameters.language, static_cast<std::uint64_t>(elapsed.count())};
}

// Lists the whole table in its own order. Having no language folder is an error, while a folder
// without a given language just leaves that row marked as not installed.
std::expected<std::vector<LanguageInfo>, core::AppError> get_available_languages(const OcrSetup& setup) {
    if (setup.language_folders().empty()) {
        return std::unexpected(core::AppError::input_init(
            "Répertoire tessdata non trouvé. Veuillez installer Tesseract-OCR avec les données de langue"));
    }
    std::vector<LanguageInfo> list;
    for (const LanguageRow& row : kLanguages) {
        LanguageInfo info{std::string(row.code), std::string(row.name), false, row.estimate_mb};
        if (auto folder = folder_of_language(setup, row.code)) {
            info.installed = true;
            std::error_code ec;
            // The real size replaces the estimate: 15,728,640 bytes give 15.0. If it cannot be
            // read, the size becomes empty but the language still counts as installed.
            const auto size = fs::file_size(*folder / (info.code + ".traineddata"), ec);
            if (ec) info.size_mb.reset();
            else info.size_mb = static_cast<float>(size) / 1024.0f / 1024.0f;
        }
        list.push_back(std::move(info));
    }
    return list;
}

}  // namespace velto::vision::ocr
