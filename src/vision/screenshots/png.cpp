#include "vision/screenshots/png.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace velto::vision::screenshots {

std::expected<std::string, std::string> encode_png(const platform::ScreenImage& image) {
    if (image.width <= 0 || image.height <= 0)
        return std::unexpected("the image is empty (" + std::to_string(image.width) + "×" + std::to_string(image.height) + ")");
    const std::size_t row = static_cast<std::size_t>(image.width) * image.channels();
    if (image.stride < row || image.pixels.size() < image.stride * static_cast<std::size_t>(image.height - 1) + row)
        return std::unexpected(std::string("the image's pixels do not fill its size"));
    try {
        const int type = image.layout == platform::PixelLayout::Bgra ? CV_8UC4 : CV_8UC3;
        const cv::Mat pixels(image.height, image.width, type, const_cast<std::uint8_t*>(image.pixels.data()), image.stride);
        // Three channels: the alpha byte is dropped rather than trusted, and there is a
        // quarter less to compress.
        cv::Mat bgr;
        if (type == CV_8UC4) cv::cvtColor(pixels, bgr, cv::COLOR_BGRA2BGR);
        std::vector<std::uint8_t> out;
        if (!cv::imencode(".png", type == CV_8UC4 ? bgr : pixels, out))
            return std::unexpected(std::string("the PNG encoder refused the image"));
        return std::string(reinterpret_cast<const char*>(out.data()), out.size());
    } catch (const cv::Exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

}  // namespace velto::vision::screenshots
