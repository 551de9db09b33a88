#pragma once
// The screen-capture command's request and the small rules it shares with the selection
// windows: which requests crop, how a crop is cut to the screen, the PNG data URL and the
// time stamp.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/json_read.hpp"
#include "platform/screen_capture.hpp"

namespace velto::vision::capture {

// The argument of capture_screen_area, read by its field names or as an array of the five
// values in this order.
struct ScreenCaptureParameters {
    std::string capture_type;  // "area" asks for a crop; anything else ("full") the whole primary screen
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;
    bool operator==(const ScreenCaptureParameters&) const = default;
};

std::expected<ScreenCaptureParameters, std::string> read_screen_capture_parameters(const nlohmann::json& value);

// True exactly when capture_type is "area" (as written, lower case) and all four numbers
// are there.
bool should_crop_image(const ScreenCaptureParameters& parameters);

// The rectangle of an image of width × height that the four numbers cut out: each is read
// as unsigned 32-bit (-1 is 2^32 - 1), then x' = min(x, W), y' = min(y, H), width' =
// min(width, W - x'), height' = min(height, H - y'). A negative width or height therefore
// reaches to the edge, and a negative x or y, or an origin at or past the edge, gives an
// empty rectangle. Only for parameters where should_crop_image holds.
platform::ScreenRect crop_rectangle(const ScreenCaptureParameters& parameters, int image_width, int image_height);

// The PNG bytes of the rectangle of `image` that the parameters cut out, or System
// InputInit "Failed to encode cropped image: {reason}" (an empty rectangle included).
std::expected<std::string, core::AppError> crop_image_data(const platform::ScreenImage& image,
                                                           const ScreenCaptureParameters& parameters);

// "data:image/png;base64," and the bytes in standard Base64 ("+", "/", "=" padding).
std::string create_data_url(std::string_view png);
std::string base64_encode(std::string_view bytes);

// Milliseconds since the Unix epoch (0 for a clock set before it).
std::uint64_t current_timestamp();

}  // namespace velto::vision::capture

namespace velto::core::json_read {
template <>
struct Reader<vision::capture::ScreenCaptureParameters> {
    static Read<vision::capture::ScreenCaptureParameters> read(const nlohmann::json& v) {
        return vision::capture::read_screen_capture_parameters(v);
    }
};
}  // namespace velto::core::json_read
