// The template search linked in directly: the matching module's body, and what tests and
// benchmarks use in its place.
#include "vision/matching/template_search.hpp"

#include <opencv2/core.hpp>

#include "vision/matching/image_processor.hpp"

namespace velto::vision::matching {

std::expected<TemplateMatch, std::string> find_template(std::span<const std::uint8_t> template_bytes,
                                                        const platform::ScreenImage& screenshot, double confidence,
                                                        std::string_view method) {
    const int type = screenshot.layout == platform::PixelLayout::Bgra ? CV_8UC4 : CV_8UC3;
    // A view of the caller's bytes: nothing below writes to the screenshot.
    const cv::Mat view = screenshot.pixels.empty()
                             ? cv::Mat()
                             : cv::Mat(screenshot.height, screenshot.width, type,
                                       const_cast<std::uint8_t*>(screenshot.pixels.data()), screenshot.stride);
    return ImageProcessor::find_image_in_memory(template_bytes, view, confidence, method);
}

}  // namespace velto::vision::matching
