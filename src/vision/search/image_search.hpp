#pragma once
// Finding a template picture on the screen and clicking it.
//
// The template comes as an image data URL or bare Base64; the screen is every monitor of
// the monitor list, captured into memory and laid into one picture of the virtual screen
// (the bounding box of the monitors) when there are several, or, with a search area, that
// rectangle alone. Positions are relative to the virtual screen's top-left corner until
// the click adds that corner back. Nothing is written to disk but the debug copy of a
// clicked screen, in the user's private temporary folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "core/json_read.hpp"
#include "input/mouse/hands.hpp"
#include "platform/screen_capture.hpp"
#include "vision/area/area.hpp"
#include "vision/area/masked.hpp"

namespace velto::platform {
struct Platform;
}

namespace velto::vision::search {

using area::Area;
using area::read_area;
using area::read_search_area;
using area::SearchArea;

struct ImageRecognitionParameters {
    std::string template_image_data;
    std::optional<SearchArea> search_area;
    float confidence_threshold = 0.8f;
    std::string match_method;
    std::string recognition_mode;
    std::string image_source;
    std::int32_t x = 0;  // click offset from the match centre
    std::int32_t y = 0;
    bool operator==(const ImageRecognitionParameters&) const = default;
};

// An object of the snake_case keys or an array of the values in field order.
std::expected<ImageRecognitionParameters, std::string> read_image_recognition_parameters(const nlohmann::json& value);

struct ImageSearchOptions {
    // Where the searched picture's top-left corner lies, from the virtual screen's corner.
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    // True: every monitor; false: the rectangle at the offsets, `width` × `height`.
    bool capture_screens = true;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct ImageSearchResult {
    bool found = false;
    double confidence = 0.0;
    std::int32_t x = 0;             // match centre, relative to the virtual screen's corner (monitors)
    std::int32_t y = 0;             // or to the searched rectangle's corner (search area)
    platform::ScreenImage picture;  // what was searched (BGRA)
};

struct ImagePresence {
    bool found = false;
    double confidence = 0.0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// What a search reads the screen through.
struct Screen {
    platform::ScreenCapture* capture = nullptr;  // null: this platform cannot read the screen
    platform::MonitorList monitors;
    area::MaskedAreas masked{};  // painted black in the searched picture (Velto's own windows)
};

// The platform's screen with the whole desktop as one monitor, Velto's own windows left
// out. This is the one place the monitor list of the screen configuration is to be handed in.
Screen desktop_screen(platform::Platform* platform);

// The template's bytes from a data URL or bare Base64 (what would be written to the
// template file); errors are System/InputInit with the texts of the image search.
std::expected<std::vector<std::uint8_t>, core::AppError> decode_template_image(const std::string& text);

// Strict standard Base64: "+" and "/", "=" padding required, no stray bits.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

// Every monitor's pixels (BGRA) laid at (monitor x − bounds x, monitor y − bounds y) of a black
// picture of the bounds' size; parts outside are cut off and a later capture covers an
// earlier one.
struct Captured {
    platform::ScreenImage image;
    platform::Monitor monitor;
};
platform::ScreenImage assemble_screen_captures(const std::vector<Captured>& captures, const platform::ScreenRect& bounds);

// The bounding box of the monitors.
platform::ScreenRect total_bounds(const std::vector<platform::Monitor>& monitors);

std::expected<ImageSearchResult, core::AppError> find_image_in_region(const ImageRecognitionParameters& parameters,
                                                                      const ImageSearchOptions& options,
                                                                      const Screen& screen);

// The search without a click, for the image check of graph macros.
std::expected<ImagePresence, core::AppError> find_image_present(const ImageRecognitionParameters& parameters,
                                                                const Screen& screen);

// The options a search takes from the parameters: every monitor, or the search area.
ImageSearchOptions options_for(const ImageRecognitionParameters& parameters);

// Moves to (x, y), waits 50 ms, presses the left button, waits 50 ms, releases it. A press
// that went through is always let go, even when the release fails.
std::expected<void, core::AppError> click_at(std::int32_t x, std::int32_t y, const input::mouse::Hands& hands);

// Writes the searched picture as "screenshot_debug_{ms}.png" into `debug_dir` (made
// private when missing), then keeps only the newest kKeptDebugScreenshots of them.
inline constexpr std::size_t kKeptDebugScreenshots = 20;
std::expected<void, core::AppError> save_debug_screenshot(const platform::ScreenImage& picture,
                                                          const std::filesystem::path& debug_dir);
// Removes all but the newest `keep` "screenshot_debug_{ms}.png" files of the folder and
// nothing else; a file already gone is passed over.
void prune_debug_screenshots(const std::filesystem::path& debug_dir, std::size_t keep);

// The image click: search, click the centre plus the offsets, keep a debug copy (a
// failure of which is logged, the click having happened).
std::expected<core::CommandResponse, core::AppError> execute_image_recognition_click(
    const ImageRecognitionParameters& parameters, const Screen& screen, const input::mouse::Hands& hands,
    const std::filesystem::path& debug_dir);

// "velto_debug" in the user's private temporary folder.
std::expected<std::filesystem::path, std::string> default_debug_dir();

core::CommandResponse create_success_response(std::int32_t x, std::int32_t y, float confidence);
core::CommandResponse create_failure_response();

}  // namespace velto::vision::search

namespace velto::core::json_read {
template <>
struct Reader<vision::search::ImageRecognitionParameters> {
    static Read<vision::search::ImageRecognitionParameters> read(const nlohmann::json& v) {
        return vision::search::read_image_recognition_parameters(v);
    }
};
}  // namespace velto::core::json_read
