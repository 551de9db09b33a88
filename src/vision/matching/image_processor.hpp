#pragma once
// Template matching: whether a template picture is on a screenshot, where its centre lies
// and how good the match is. Both pictures become equalised grey images, matched with one
// OpenCV method or, in the "auto" mode, with a list of methods picked from the template's
// edge density.
//
// No method's score alone tells a template that is there from a look-alike: on screens made
// of panels and buttons TM_CCORR_NORMED and TM_SQDIFF_NORMED score 0.9 and more for
// templates that are not there, TM_CCOEFF_NORMED 0.98 for a button with another label, and
// TM_CCOEFF's ratio says nothing of likeness; CCORR's and CCOEFF's best spot for one that
// is there can lie beside it. So whatever the method, its best spot is believed only when
// the template's own pixels are there (kAutoConfirmScore, kAutoBlockDifference); failing
// that, the best TM_CCOEFF_NORMED spot of the whole screenshot is judged the same way, and
// without a believed spot the template is not found. A spot that is not believed costs one
// more pass.
//
// The threshold the caller gives an explicit method is held against TM_CCOEFF_NORMED at
// the believed spot (higher is stricter, above 1 finds nothing); `confidence` stays the
// method's best score. The auto mode keeps its own thresholds per method.
//
// Both pictures are equalised with the screenshot's own mapping, so the pixels they share
// stay equal (each equalised on its own, a template cut from the screen scores about 0.7
// where it lies).
//
// A template without any variance (one flat colour) matches every flat area equally well
// and is refused.
//
// Errors are plain texts; the image search turns them into "Image processing error: {}".

#include <cstdint>
#include <expected>
#include <opencv2/core.hpp>
#include <span>
#include <string>
#include <string_view>

#include "vision/matching/template_search.hpp"

namespace velto::vision::matching {

// What every mode asks of a spot before it believes it: TM_CCOEFF_NORMED there at least
// kAutoConfirmScore, and in no 8×8 block of the template a mean absolute difference from
// the screen above kAutoBlockDifference nor more than kAutoStrongPixels pixels differing
// by more than kStrongDifference (plain grey levels, after fitting the window's brightness
// and contrast). A template that is there differs by 0, or by about 4 once saved as a
// JPEG at quality 90; look-alikes (the same button with another label, a key with another
// character, the same panel with another title) score up to 0.98 but differ by 30 and more
// in the blocks that tell them apart.
inline constexpr double kAutoConfirmScore = 0.75;
inline constexpr double kAutoBlockDifference = 16.0;
inline constexpr double kStrongDifference = 64.0;
inline constexpr int kAutoStrongPixels = 3;

class ImageProcessor {
public:
    // The whole search on two files: checks, decoding, matching.
    static std::expected<TemplateMatch, std::string> find_image_in_screenshot_with_method(const std::string& template_path,
                                                                                          const std::string& screenshot_path,
                                                                                          double confidence,
                                                                                          std::string_view method);

    // The same search on what the files would hold, without writing them: the template's
    // encoded bytes and the screenshot already in memory (8-bit BGR, or BGRA as a capture
    // gives it). Only the largest sizes apply (to the template's bytes and to the RGB PNG
    // file the screenshot would make): a small picture is searched whatever its content.
    // Both searches refuse, from its header, a template larger than the screenshot or of
    // more than 50,000,000 pixels.
    static std::expected<TemplateMatch, std::string> find_image_in_memory(std::span<const std::uint8_t> template_bytes,
                                                                          const cv::Mat& screenshot_bgr, double confidence,
                                                                          std::string_view method);

    // Existence and size of one file; the label ("Template" or another) names the file in
    // the texts and chooses the limits.
    static std::expected<void, std::string> validate_file_exists_and_size(const std::string& path, const std::string& label);

    // Decodes an image file into an 8-bit BGR matrix, whatever the file's colour type.
    static std::expected<cv::Mat, std::string> load_image_as_mat(const std::string& path);

    // Decodes encoded image bytes the same way.
    static std::expected<cv::Mat, std::string> decode_image(std::span<const std::uint8_t> bytes);

    // Grey conversion followed by histogram equalisation of that one image (the plain grey
    // image when equalisation fails). The matching does not use it for the template: see
    // the top of this file.
    static std::expected<cv::Mat, std::string> convert_to_enhanced_grayscale(const cv::Mat& bgr);

    // The matching proper on two decoded BGR matrices, the template first (the screenshot
    // may be BGRA).
    static std::expected<TemplateMatch, std::string> template_matching_with_method(const cv::Mat& template_bgr,
                                                                                   const cv::Mat& screenshot_bgr,
                                                                                   double confidence,
                                                                                   std::string_view method);
};

// The size check on a size already known, with the texts of validate_file_exists_and_size.
std::expected<void, std::string> check_file_size(std::uint64_t size, const std::string& label);

}  // namespace velto::vision::matching
