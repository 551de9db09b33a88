#pragma once
// Reading back what the capture services answer: a PNG data URL, or PNG bytes.

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace velto::vision::capture::test {

inline std::string base64_decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return out;
}

inline cv::Mat decode_png(std::string_view png) {
    const std::vector<std::uint8_t> bytes(png.begin(), png.end());
    return cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
}

inline constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";

// The image of a PNG data URL; empty when the text is not one.
inline cv::Mat decode_data_url(std::string_view url) {
    if (url.substr(0, kDataUrlPrefix.size()) != kDataUrlPrefix) return {};
    const std::string png = base64_decode(url.substr(kDataUrlPrefix.size()));
    if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
    return decode_png(png);
}

}  // namespace velto::vision::capture::test
