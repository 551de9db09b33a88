/*
 * Carries a capture request through its small steps: reading it from JSON, deciding whether it
 * crops, fitting the rectangle to the image, copying and encoding the cut part, and wrapping PNG
 * bytes in a data URL. crop_image_data relies on crop_rectangle for bounds that lie inside the
 * image, and no function keeps state between calls.
 */
#include "vision/capture/area_capture.hpp"

#include <algorithm>
#include <chrono>

#include "vision/screenshots/png.hpp"

namespace velto::vision::capture {

std::expected<ScreenCaptureParameters, std::string> read_screen_capture_parameters(const nlohmann::json& value) {
    ScreenCaptureParameters p;
    core::json_read::FieldCursor c(value, "ScreenCaptureParameters", 5);
    c.required("capture_type", p.capture_type);
    c.optional("x", p.x);
    c.optional("y", p.y);
    c.optional("width", p.width);
    c.optional("height", p.height);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return p;
}

// The optionals are tested for presence, not value, so a 0 counts as given.
bool should_crop_image(const ScreenCaptureParameters& p) {
    return p.capture_type == "area" && p.x && p.y && p.width && p.height;
}

platform::ScreenRect crop_rectangle(const ScreenCaptureParameters& p, int image_width, int image_height) {
    const auto W = static_cast<std::uint32_t>(image_width);
    const auto H = static_cast<std::uint32_t>(image_height);
    const auto x = std::min(static_cast<std::uint32_t>(p.x.value_or(0)), W);
    const auto y = std::min(static_cast<std::uint32_t>(p.y.value_or(0)), H);
    // The origin is cut first, so W - x cannot wrap below zero. For W 1920, x 1870 and width 100
    // this gives min(100, 50) = 50.
    const auto w = std::min(static_cast<std::uint32_t>(p.width.value_or(0)), W - x);
    const auto h = std::min(static_cast<std::uint32_t>(p.height.value_or(0)), H - y);
    return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

std::expected<std::string, core::AppError> crop_image_data(const platform::ScreenImage& image,
                                                           const ScreenCaptureParameters& parameters) {
    const platform::ScreenRect r = crop_rectangle(parameters, image.width, image.height);
    platform::ScreenImage cropped;
    cropped.width = r.width;
    cropped.height = r.height;
    cropped.layout = image.layout;
    // The copy is packed without row padding, while the source may have a wider stride; that is
    // why rows are copied one at a time, each from its own start.
    cropped.stride = static_cast<std::size_t>(r.width) * image.channels();
    cropped.pixels.resize(cropped.stride * static_cast<std::size_t>(r.height));
    for (int row = 0; row < r.height; ++row)
        std::copy_n(image.row(r.y + row) + static_cast<std::size_t>(r.x) * image.channels(), cropped.stride,
                    cropped.row(row));
    auto png = screenshots::encode_png(cropped);
    if (!png) return std::unexpected(core::AppError::input_init("Failed to encode cropped image: " + png.error()));
    return std::move(*png);
}

std::string base64_encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.resize((bytes.size() + 2) / 3 * 4);
    std::size_t o = 0, i = 0;
    // Read as unsigned, since a signed byte of 0x80 or more would spill its sign bits into the
    // rest of the group.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (; i + 3 <= bytes.size(); i += 3) {
        // "foo" is 0x666f6f, which splits into 25, 38, 61 and 47: "Zm9v".
        const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        out[o++] = kAlphabet[n >> 18];
        out[o++] = kAlphabet[(n >> 12) & 63];
        out[o++] = kAlphabet[(n >> 6) & 63];
        out[o++] = kAlphabet[n & 63];
    }
    // One byte left gives two characters and "==", two give three and "=". "fo" becomes 0x666f00,
    // so 25, 38, 60 and the padding: "Zm8=".
    if (const std::size_t left = bytes.size() - i; left > 0) {
        const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (left == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
        out[o++] = kAlphabet[n >> 18];
        out[o++] = kAlphabet[(n >> 12) & 63];
        out[o++] = left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out[o++] = '=';
    }
    return out;
}

std::string create_data_url(std::string_view png) { return "data:image/png;base64," + base64_encode(png); }

std::uint64_t current_timestamp() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    // A negative count would turn into a huge number in the unsigned cast below.
    if (since.count() < 0) return 0;
    const auto secs = duration_cast<seconds>(since);
    const auto nanos = duration_cast<nanoseconds>(since - secs);
    // The fraction is cut off, not rounded: 1 s and 234,567,890 ns give 1000 + 234 = 1234.
    return static_cast<std::uint64_t>(secs.count()) * 1000 + static_cast<std::uint64_t>(nanos.count()) / 1'000'000;
}

}  // namespace velto::vision::capture
