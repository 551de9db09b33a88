#pragma once
// The text click: a screenshot read by Tesseract's word table, and a left click at the
// centre of the first word that holds the search text, moved by the caller's offsets.
//
// The screenshot stays in memory up to the one PNG tesseract reads, which lives in this
// user's private temporary folder for the run alone.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "core/json_read.hpp"
#include "input/mouse/hands.hpp"
#include "vision/area/area.hpp"
#include "vision/area/masked.hpp"
#include "vision/ocr/tesseract.hpp"
#include "vision/screenshots/screenshots.hpp"

namespace velto::vision::ocr_click {

using area::Area;
using area::read_area;
using area::read_search_area;
using area::SearchArea;

struct ConditionalClickParameters {
    std::string advanced_type;
    std::string search_text;
    std::int32_t x = 0;  // click offset
    std::int32_t y = 0;
    std::optional<std::string> language;  // none: "eng"
    std::optional<float> confidence_threshold;
    std::optional<std::string> capture_mode;
    std::optional<std::string> capture_type;
    std::optional<std::int32_t> capture_x;
    std::optional<std::int32_t> capture_y;
    std::optional<std::int32_t> capture_width;
    std::optional<std::int32_t> capture_height;
    std::optional<SearchArea> search_area;
    bool operator==(const ConditionalClickParameters&) const = default;
};
std::expected<ConditionalClickParameters, std::string> read_conditional_click_parameters(const nlohmann::json& value);

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
};

// The centre of the first word row (level 5) of Tesseract's TSV output whose text, lower
// cased, holds `search_text` lower cased; none when no row does.
std::optional<Point> find_text_in_table(std::string_view tsv, std::string_view search_text);

// Where the click reads the screen and where its language data and scratch file live.
struct TextClickSetup {
    screenshots::ScreenSource screen;
    ocr::OcrSetup ocr;
    std::filesystem::path temp_dir;  // private: the PNG handed to tesseract
    area::MaskedAreas masked;        // left out of the screenshot (Velto's own windows)
};

std::expected<core::CommandResponse, core::AppError> execute_conditional_click(const ConditionalClickParameters& parameters,
                                                                               const TextClickSetup& setup,
                                                                               const input::mouse::Hands& hands);

}  // namespace velto::vision::ocr_click

namespace velto::core::json_read {
template <>
struct Reader<vision::ocr_click::ConditionalClickParameters> {
    static Read<vision::ocr_click::ConditionalClickParameters> read(const nlohmann::json& v) {
        return vision::ocr_click::read_conditional_click_parameters(v);
    }
};
}  // namespace velto::core::json_read
