/*
 * Reads the search rectangle from JSON with one FieldCursor per type, the outer reader passing
 * read_area along for its nested field.
 */
#include "vision/area/area.hpp"

#include "core/json_read.hpp"

namespace velto::vision::area {

using core::json_read::FieldCursor;

// The calls stand in the order of the array form, so swapping two would swap the values read from
// an array.
std::expected<Area, std::string> read_area(const nlohmann::json& value) {
    Area a;
    FieldCursor c(value, "Area", 4);
    c.required("x", a.x);
    c.required("y", a.y);
    c.required("width", a.width);
    c.required("height", a.height);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return a;
}

std::expected<SearchArea, std::string> read_search_area(const nlohmann::json& value) {
    SearchArea s;
    FieldCursor c(value, "SearchArea", 1);
    c.required("area", s.area, &read_area);
    c.finish();
    if (c.failed()) return std::unexpected(c.error());
    return s;
}

}  // namespace velto::vision::area
