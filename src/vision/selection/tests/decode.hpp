#pragma once
// Reads a selection's data URL back into pixels, as the page would.

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace velto::test {

inline constexpr std::string_view kPngPrefix = "data:image/png;base64,";

inline std::string base64_decode(std::string_view text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const auto value = alphabet.find(c);
        if (value == std::string::npos) return {};
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

// The PNG of a data URL as it is stored (alpha kept); empty when it is no PNG data URL.
inline cv::Mat decode_data_url(std::string_view url) {
    if (!url.starts_with(kPngPrefix)) return {};
    const std::string bytes = base64_decode(url.substr(kPngPrefix.size()));
    const std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    return cv::imdecode(buffer, cv::IMREAD_UNCHANGED);
}

// Pixel (x, y) of a decoded PNG as B, G, R, A; a PNG without alpha is opaque.
inline cv::Vec4b bgra_at(const cv::Mat& png, int x, int y) {
    if (png.channels() == 4) return png.at<cv::Vec4b>(y, x);
    const cv::Vec3b p = png.at<cv::Vec3b>(y, x);
    return {p[0], p[1], p[2], 255};
}

}  // namespace velto::test
