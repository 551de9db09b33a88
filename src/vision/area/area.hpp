#pragma once
// The rectangle of the screen a search looks in, as the image and the text searches read
// it: an object of the snake_case keys or an array of the values in field order.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace velto::vision::area {

struct Area {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Area&) const = default;
};

struct SearchArea {
    Area area;
    bool operator==(const SearchArea&) const = default;
};

std::expected<Area, std::string> read_area(const nlohmann::json& value);
std::expected<SearchArea, std::string> read_search_area(const nlohmann::json& value);

}  // namespace velto::vision::area
