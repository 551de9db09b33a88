#include "vision/matching/image_processor.hpp"

#include "vision/matching/image_header.hpp"

#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <system_error>
#include <vector>

#include "vision/screenshots/picture_decode.hpp"
#include "vision/screenshots/png.hpp"

namespace velto::vision::matching {
namespace {

constexpr std::uint64_t kMiB = 1'048'576;
constexpr std::uint64_t kMaxScreenPixels = 50'000'000;

struct Method {
    const char* name;
    int code;
    double accept;  // auto mode: a new best at or above this is "found"
    double stop;    // auto mode: the list ends after a method scoring at or above this
};

constexpr Method kSqdiffNormed{"TM_SQDIFF_NORMED", cv::TM_SQDIFF_NORMED, 0.8, 0.75};
constexpr Method kCcorrNormed{"TM_CCORR_NORMED", cv::TM_CCORR_NORMED, 0.8, 0.7};
constexpr Method kCcoeff{"TM_CCOEFF", cv::TM_CCOEFF, 0.65, 0.6};
constexpr Method kCcoeffNormed{"TM_CCOEFF_NORMED", cv::TM_CCOEFF_NORMED, 0.75, 0.85};

// The one method an explicit name selects; every unknown name (case and spaces count)
// selects TM_CCOEFF_NORMED.
const Method& explicit_method(std::string_view name) {
    if (name == "robust" || name == "TM_CCORR_NORMED") return kCcorrNormed;
    if (name == "feature" || name == "flexible" || name == "TM_CCOEFF") return kCcoeff;
    if (name == "TM_SQDIFF_NORMED") return kSqdiffNormed;
    return kCcoeffNormed;
}

std::string os_error_text(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

struct Scored {
    double score = 0.0;
    cv::Point location;
};

// One method's score and spot, as the auto mode's thresholds expect them. TM_CCOEFF is
// not normalised; its score is where the maximum lies between the minimum (or 0) and the
// maximum, which says little about the match itself.
Scored score_map(const cv::Mat& map, int code) {
    double min_value = 0, max_value = 0;
    cv::Point min_loc, max_loc;
    cv::minMaxLoc(map, &min_value, &max_value, &min_loc, &max_loc);
    switch (code) {
        case cv::TM_SQDIFF_NORMED: return {1.0 - min_value, min_loc};
        case cv::TM_CCOEFF: {
            if (!(max_value > 0)) return {0.0, max_loc};
            const double m = min_value < 0 ? min_value : 0.0;
            return {clamp01((max_value - m) / (std::abs(min_value) + max_value - m)), max_loc};
        }
        default: return {clamp01(max_value), max_loc};
    }
}

// The mapping cv::equalizeHist applies to this grey image.
cv::Mat equalisation_lut(const cv::Mat& grey) {
    int hist[256] = {};
    for (int r = 0; r < grey.rows; ++r) {
        const std::uint8_t* row = grey.ptr<std::uint8_t>(r);
        for (int c = 0; c < grey.cols; ++c) ++hist[row[c]];
    }
    cv::Mat lut(1, 256, CV_8UC1);
    std::uint8_t* out = lut.ptr<std::uint8_t>();
    const long long total = static_cast<long long>(grey.rows) * grey.cols;
    int first = 0;
    while (first < 255 && hist[first] == 0) ++first;
    if (hist[first] == total) {
        std::fill(out, out + 256, static_cast<std::uint8_t>(first));
        return lut;
    }
    const float scale = 255.f / static_cast<float>(total - hist[first]);
    long long sum = 0;
    std::fill(out, out + first + 1, 0);
    for (int i = first + 1; i < 256; ++i) {
        sum += hist[i];
        out[i] = cv::saturate_cast<std::uint8_t>(static_cast<float>(sum) * scale);
    }
    return lut;
}

// TM_CCOEFF_NORMED of the template at one spot of the screenshot.
double ccoeff_normed_at(const cv::Mat& screen_grey, const cv::Mat& template_grey, cv::Point location) {
    cv::Mat one;
    cv::matchTemplate(screen_grey(cv::Rect(location, template_grey.size())), template_grey, one, cv::TM_CCOEFF_NORMED);
    return clamp01(one.at<float>(0, 0));
}

// How far the worst 8×8 block of the template is from the screenshot at one spot, in plain
// grey levels (equalisation spreads the light greys of a screen so far apart that a JPEG
// template's small errors would look like another picture): the mean absolute difference
// of its pixels once the window's brightness and contrast are fitted to the template's,
// and how many of its pixels differ by more than kStrongDifference. A look-alike differs
// in a few blocks (another label, another icon) while its correlation over the whole
// template stays high.
struct BlockDifference {
    double mean = 0.0;
    int strong = 0;
};
BlockDifference worst_block_difference(const cv::Mat& screenshot, const cv::Mat& template_plain, cv::Point location) {
    cv::Mat window;
    const cv::Mat source = screenshot(cv::Rect(location, template_plain.size()));
    cv::cvtColor(source, window, source.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    cv::Scalar template_mean, template_sd, window_mean, window_sd;
    cv::meanStdDev(template_plain, template_mean, template_sd);
    cv::meanStdDev(window, window_mean, window_sd);
    const double gain = window_sd[0] > 0 ? template_sd[0] / window_sd[0] : 0.0;
    cv::Mat fitted, reference, difference, strong;
    window.convertTo(fitted, CV_32F, gain, template_mean[0] - gain * window_mean[0]);
    template_plain.convertTo(reference, CV_32F);
    cv::absdiff(fitted, reference, difference);
    cv::compare(difference, kStrongDifference, strong, cv::CMP_GT);
    BlockDifference worst;
    constexpr int kBlock = 8;
    for (int y = 0; y < difference.rows; y += kBlock)
        for (int x = 0; x < difference.cols; x += kBlock) {
            const cv::Rect block(x, y, std::min(kBlock, difference.cols - x), std::min(kBlock, difference.rows - y));
            worst.mean = std::max(worst.mean, cv::mean(difference(block))[0]);
            worst.strong = std::max(worst.strong, cv::countNonZero(strong(block)));
        }
    return worst;
}

// The pictures a spot is judged on: the equalised grey images the methods matched, and
// the screenshot with the template's plain grey image.
struct Judged {
    const cv::Mat& screen_grey;
    const cv::Mat& template_grey;
    const cv::Mat& screenshot;
    const cv::Mat& template_plain;
};

bool confirmed_at(const Judged& j, cv::Point location) {
    if (ccoeff_normed_at(j.screen_grey, j.template_grey, location) < kAutoConfirmScore) return false;
    const BlockDifference d = worst_block_difference(j.screenshot, j.template_plain, location);
    return d.mean <= kAutoBlockDifference && d.strong <= kAutoStrongPixels;
}

// The grey screen and the score maps of a full screen take 10 MB and more a search. Kept
// per thread they stayed with every thread of the command pool that ever searched, and
// glibc's allocator, raising its mmap threshold after the first such buffer was freed,
// kept the freed ones in its per-thread arenas: 400 searches on eight pool threads grew the
// process by 150 MB, which stayed (bench/matching_bench.cpp). Large buffers are mapped and
// unmapped on their own instead, and each search frees what it used: no growth.
void return_large_buffers_to_the_system() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1 << 20); });
}

cv::Point centre_of(cv::Point location, const cv::Mat& template_grey) {
    return {location.x + template_grey.cols / 2, location.y + template_grey.rows / 2};
}

// The screenshot and the template in grey, each from its own channel layout.
struct GreyPictures {
    cv::Mat screen;
    cv::Mat templ;
};

std::expected<GreyPictures, std::string> grey_pictures(const cv::Mat& screenshot_bgr, const cv::Mat& template_bgr) {
    GreyPictures grey;
    try {
        cv::cvtColor(screenshot_bgr, grey.screen, screenshot_bgr.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
        cv::cvtColor(template_bgr, grey.templ, cv::COLOR_BGR2GRAY);
    } catch (const cv::Exception& e) {
        return std::unexpected(fmt::format("Failed to convert to grayscale: {}", e.what()));
    }
    return grey;
}

// Every window of a flat screen area scores the same against a flat template, so a "match"
// would be an arbitrary spot.
std::optional<std::string> contrast_error(const cv::Mat& template_grey) {
    double lowest = 0, highest = 0;
    cv::minMaxLoc(template_grey, &lowest, &highest);
    if (lowest != highest) return std::nullopt;
    return "Template image has no contrast: every pixel has the same brightness, so it would match any flat area";
}

// Both pictures are equalised with the screenshot's mapping: equalised each on its own, a
// template cut from the screen no longer has the screen's pixels, scores 0.7 where it lies
// and can score higher on a look-alike. When equalisation fails the plain grey pictures stay.
void equalise_with_the_screen(GreyPictures& grey) {
    try {
        const cv::Mat lut = equalisation_lut(grey.screen);
        cv::LUT(grey.screen, lut, grey.screen);
        cv::LUT(grey.templ, lut, grey.templ);
    } catch (const cv::Exception&) {
    }
}

// The methods a search tries, in order: the named one, or for "auto" an order chosen by how
// much edge the template has.
std::vector<const Method*> methods_to_try(std::string_view method, const cv::Mat& template_grey) {
    if (method != "auto") return {&explicit_method(method)};
    double density = 1.0;
    try {
        cv::Mat edges;
        cv::Canny(template_grey, edges, 50, 150, 3, false);
        density = cv::mean(edges)[0] / 255.0;
    } catch (const cv::Exception&) {
        density = 1.0;
    }
    if (density > 0.3) return {&kCcoeffNormed, &kCcoeff, &kCcorrNormed, &kSqdiffNormed};
    return {&kCcorrNormed, &kCcoeffNormed, &kSqdiffNormed, &kCcoeff};
}

// The best spot the methods found, and whether it stands.
struct Search {
    double score = 0.0;
    cv::Point location;
    bool accepted = false;                // auto mode: a method's own threshold was reached
    std::optional<Scored> ccoeff_normed;  // the whole-screen TM_CCOEFF_NORMED best, once run
};

// Runs the methods over the whole screenshot, the first to reach its stopping score ending
// an automatic search; a method OpenCV refuses is passed over.
Search run_methods(const GreyPictures& grey, const std::vector<const Method*>& methods, bool automatic) {
    Search search;
    cv::Mat map;  // the score map of one method
    for (const Method* m : methods) {
        Scored scored;
        try {
            cv::matchTemplate(grey.screen, grey.templ, map, m->code);
            scored = score_map(map, m->code);
        } catch (const cv::Exception&) {
            continue;
        }
        if (m->code == cv::TM_CCOEFF_NORMED) search.ccoeff_normed = scored;
        if (scored.score > search.score) {
            search.score = scored.score;
            search.location = scored.location;
            search.accepted = !automatic || scored.score >= m->accept;
        }
        if (automatic && scored.score >= m->stop) break;
    }
    return search;
}

// Every method's spot is believed only when the template's own pixels are there; the
// caller's threshold (`wanted`) is then held against TM_CCOEFF_NORMED at that spot, the one
// score of the four that says how alike the pictures are whatever the method. Failing that,
// the best TM_CCOEFF_NORMED spot of the whole screenshot is judged: the method's favourite
// can be a bright, busy or flat look-alike beside a template that is there. Nothing when
// neither stands.
std::optional<TemplateMatch> confirmed_match(const Judged& judged, Search& search, double wanted, bool automatic) {
    if (confirmed_at(judged, search.location)) {
        if (ccoeff_normed_at(judged.screen_grey, judged.template_grey, search.location) < wanted) return std::nullopt;
        const cv::Point centre = centre_of(search.location, judged.template_grey);
        return TemplateMatch{search.score, centre.x, centre.y, true};
    }
    if (!search.ccoeff_normed) {
        try {
            cv::Mat map;
            cv::matchTemplate(judged.screen_grey, judged.template_grey, map, cv::TM_CCOEFF_NORMED);
            search.ccoeff_normed = score_map(map, cv::TM_CCOEFF_NORMED);
        } catch (const cv::Exception&) {
            return std::nullopt;
        }
    }
    const Scored& best = *search.ccoeff_normed;
    if (best.score < wanted || !confirmed_at(judged, best.location)) return std::nullopt;
    const cv::Point centre = centre_of(best.location, judged.template_grey);
    return TemplateMatch{automatic ? best.score : search.score, centre.x, centre.y, true};
}

// Bounds of the PNG file an 8-bit RGB picture makes: deflate packs at most 1032 bytes into
// one and grows stored data by a few bytes per 16 KiB block; the chunks and the header add
// the rest. Only a picture between the bounds needs encoding to know.
struct SizeBounds {
    std::uint64_t low;
    std::uint64_t high;
};
SizeBounds png_size_bounds(const cv::Mat& bgr) {
    const std::uint64_t raw = (static_cast<std::uint64_t>(bgr.cols) * 3 + 1) * static_cast<std::uint64_t>(bgr.rows);
    return {57 + raw / 1032, raw + raw / 500 + 4096};
}

// A picture in memory is never too small to search, whatever the PNG file it would make;
// only the largest file size holds.
std::expected<void, std::string> check_screenshot_in_memory(const cv::Mat& bgr) {
    const std::uint64_t max_size = 200 * kMiB;
    if (png_size_bounds(bgr).high <= max_size) return {};
    if (bgr.depth() != CV_8U || (bgr.channels() != 3 && bgr.channels() != 4))
        return std::unexpected(std::string("Failed to encode the screenshot"));
    // The file holds red, green and blue only.
    auto png = screenshots::encode_png(bgr.data, bgr.cols, bgr.rows, bgr.step[0],
                                       bgr.channels() == 4 ? platform::PixelLayout::Bgra : platform::PixelLayout::Bgr);
    if (!png) return std::unexpected(fmt::format("Failed to encode the screenshot: {}", png.error()));
    if (png->size() > max_size) return check_file_size(png->size(), "Screenshot");
    return {};
}

// The template's header against the searched picture: a template that cannot lie inside
// it, or that holds more pixels than a screenshot may, is refused before it is decoded.
std::expected<void, std::string> check_template_header(std::span<const std::uint8_t> bytes, const cv::Mat& screen) {
    const auto size = declared_size(bytes);
    if (!size) return {};
    const std::uint64_t pixels = size->width * size->height;
    if (pixels > kMaxScreenPixels)
        return std::unexpected(
            fmt::format("Template image too large: {}x{} pixels (max 50M pixels)", size->width, size->height));
    if (size->width > static_cast<std::uint64_t>(screen.cols) || size->height > static_cast<std::uint64_t>(screen.rows))
        return std::unexpected(fmt::format("Template image ({}x{}) is larger than the searched picture ({}x{})", size->width,
                                           size->height, screen.cols, screen.rows));
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(fmt::format("Failed to load image: {}", os_error_text(errno)));
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected(fmt::format("Failed to load image: {}", os_error_text(errno)));
    return bytes;
}

}  // namespace

std::expected<void, std::string> check_file_size(std::uint64_t size, const std::string& label) {
    const bool is_template = label == "Template";
    const std::uint64_t min_size = is_template ? 100 : 1000;
    const std::uint64_t max_mb = is_template ? 50 : 200;
    if (size == 0) return std::unexpected(fmt::format("{} file is empty", label));
    if (size < min_size)
        return std::unexpected(fmt::format("{} file too small: {} bytes (min {} bytes)", label, size, min_size));
    if (size > max_mb * kMiB)
        return std::unexpected(fmt::format("{} file too large: {} MB (max {} MB)", label, size / kMiB, max_mb));
    return {};
}

std::expected<void, std::string> ImageProcessor::validate_file_exists_and_size(const std::string& path,
                                                                               const std::string& label) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return std::unexpected(fmt::format("{} file not found: {}", label, path));
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::unexpected(fmt::format("Cannot read {} metadata", label));
    return check_file_size(size, label);
}

std::expected<cv::Mat, std::string> ImageProcessor::decode_image(std::span<const std::uint8_t> bytes) {
    // 8-bit BGR from any depth and channel count; the orientation tag of a photo is not the
    // screen's.
    if (bytes.empty()) return std::unexpected("Failed to load image: the data is not an image in a known format");
    auto picture = screenshots::decode_picture(bytes);
    if (!picture) return std::unexpected(fmt::format("Failed to load image: {}", picture.error()));
    cv::Mat decoded(picture->height, picture->width, CV_8UC3);
    std::memcpy(decoded.data, picture->pixels.data(), picture->pixels.size());
    return decoded;
}

std::expected<cv::Mat, std::string> ImageProcessor::load_image_as_mat(const std::string& path) {
    auto bytes = read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    return decode_image(*bytes);
}

std::expected<cv::Mat, std::string> ImageProcessor::convert_to_enhanced_grayscale(const cv::Mat& bgr) {
    cv::Mat grey;
    try {
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    } catch (const cv::Exception& e) {
        return std::unexpected(fmt::format("Failed to convert to grayscale: {}", e.what()));
    }
    try {
        cv::Mat equalised;
        cv::equalizeHist(grey, equalised);
        return equalised;
    } catch (const cv::Exception&) {
        return grey;
    }
}

std::expected<TemplateMatch, std::string> ImageProcessor::template_matching_with_method(const cv::Mat& template_bgr,
                                                                                        const cv::Mat& screenshot_bgr,
                                                                                        double confidence,
                                                                                        std::string_view method) {
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(screenshot_bgr.cols) * static_cast<std::uint64_t>(screenshot_bgr.rows);
    if (pixels > kMaxScreenPixels)
        return std::unexpected(fmt::format("Screenshot too large for template matching: {} pixels (max 50M)", pixels));
    return_large_buffers_to_the_system();
    auto grey = grey_pictures(screenshot_bgr, template_bgr);
    if (!grey) return std::unexpected(std::move(grey.error()));
    if (auto flat = contrast_error(grey->templ)) return std::unexpected(std::move(*flat));
    const cv::Mat template_plain = grey->templ.clone();
    equalise_with_the_screen(*grey);

    const bool automatic = method == "auto";
    // OpenCV would match a template larger than the screenshot the other way round; it
    // cannot lie inside, so every method counts as failed.
    const bool fits = grey->templ.cols <= grey->screen.cols && grey->templ.rows <= grey->screen.rows;
    const std::vector<const Method*> methods = methods_to_try(method, grey->templ);
    if (!fits) return TemplateMatch{};

    Search search = run_methods(*grey, methods, automatic);
    const cv::Point best_centre = centre_of(search.location, grey->templ);
    const TemplateMatch not_found{search.score, best_centre.x, best_centre.y, false};
    if (!search.accepted) return not_found;
    const Judged judged{grey->screen, grey->templ, screenshot_bgr, template_plain};
    return confirmed_match(judged, search, automatic ? 0.0 : confidence, automatic).value_or(not_found);
}

std::expected<TemplateMatch, std::string> ImageProcessor::find_image_in_screenshot_with_method(
    const std::string& template_path, const std::string& screenshot_path, double confidence, std::string_view method) {
    if (!cv::Mat().empty()) return std::unexpected("OpenCV initialization failed");
    if (auto ok = validate_file_exists_and_size(template_path, "Template"); !ok) return std::unexpected(ok.error());
    if (auto ok = validate_file_exists_and_size(screenshot_path, "Screenshot"); !ok) return std::unexpected(ok.error());
    // Each file is read once into memory, so no copy of the template is needed to keep
    // another search (or a writer) from changing it under this one.
    auto template_bytes = read_file(template_path);
    if (!template_bytes) return std::unexpected(template_bytes.error());
    auto screen_mat = load_image_as_mat(screenshot_path);
    if (!screen_mat) return std::unexpected(screen_mat.error());
    if (auto ok = check_template_header(*template_bytes, *screen_mat); !ok) return std::unexpected(ok.error());
    auto template_mat = decode_image(*template_bytes);
    if (!template_mat) return std::unexpected(template_mat.error());
    return template_matching_with_method(*template_mat, *screen_mat, confidence, method);
}

std::expected<TemplateMatch, std::string> ImageProcessor::find_image_in_memory(std::span<const std::uint8_t> template_bytes,
                                                                               const cv::Mat& screenshot_bgr,
                                                                               double confidence, std::string_view method) {
    // Pictures handed over in memory (a data URL, a capture) are held to the largest sizes
    // alone: a small picture that decodes is searched.
    if (template_bytes.empty()) return std::unexpected("Template file is empty");
    if (template_bytes.size() > 50 * kMiB)
        return std::unexpected(fmt::format("Template file too large: {} MB (max 50 MB)", template_bytes.size() / kMiB));
    if (auto ok = check_screenshot_in_memory(screenshot_bgr); !ok) return std::unexpected(ok.error());
    if (auto ok = check_template_header(template_bytes, screenshot_bgr); !ok) return std::unexpected(ok.error());
    auto template_mat = decode_image(template_bytes);
    if (!template_mat) return std::unexpected(template_mat.error());
    return template_matching_with_method(*template_mat, screenshot_bgr, confidence, method);
}

}  // namespace velto::vision::matching
