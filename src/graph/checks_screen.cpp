// The checks that look at the desktop: a pixel's colour, a picture on the screen, the
// program in front, the windows and their programs, the pointer.

#include <fmt/format.h>

#include <cstdlib>

#include "core/text.hpp"
#include "graph/checks_internal.hpp"
#include "graph/runtime.hpp"
#include "input/mouse/position.hpp"
#include "platform/platform.hpp"
#include "system/processes/window_enumeration.hpp"
#include "vision/search/image_search.hpp"

namespace velto::graph::checks {

namespace {

// Stands in only when "confidenceThreshold" is missing or not a number; a number that is present
// goes to the search as written, with no range check here.
constexpr float kDefaultConfidence = 0.75f;

// The listed windows; a listing that fails counts as none.
std::vector<system::processes::WindowProcess> listed_windows(platform::Platform* platform) {
    // A listing error is dropped, so both callers simply find no match and give their French
    // answer instead of passing an error on.
    auto windows = system::processes::enumerate_windows(platform != nullptr ? platform->window_list.get() : nullptr);
    if (!windows) return {};
    return std::move(*windows);
}

// An area exists only when all four members are integers.
std::optional<vision::search::SearchArea> search_area_of(const nlohmann::json& params) {
    // Any missing, fractional or non-numeric member drops the whole area rather than filling the
    // gap with zero, so a half-written area never narrows the search to a wrong place.
    if (!params.is_object()) return std::nullopt;
    auto it = params.find("searchArea");
    if (it == params.end() || !it->is_object()) return std::nullopt;
    for (const char* key : {"x", "y", "width", "height"}) {
        auto member = it->find(key);
        if (member == it->end() || !member->is_number_integer()) return std::nullopt;
        // An unsigned value above INT64_MAX passes the integer test but does not fit the reading
        // below, which would then quietly answer its fallback: an x of 9223372036854775808 would
        // become 0.
        if (member->is_number_unsigned() && member->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
    }
    vision::search::SearchArea area;
    // The loop has proved all four members present and within 64 signed bits, so the zero
    // fallbacks are never used. Only the low 32 bits are kept: 4294967297 arrives as 1.
    area.area.x = integer32_parameter(*it, "x", 0);
    area.area.y = integer32_parameter(*it, "y", 0);
    area.area.width = integer32_parameter(*it, "width", 0);
    area.area.height = integer32_parameter(*it, "height", 0);
    return area;
}

// Integers count as numbers too, so 1 gives 1.0, while a quoted "0.8" is text and gives the
// fallback.
float number_parameter(const nlohmann::json& params, std::string_view key, float fallback) {
    if (!params.is_object()) return fallback;
    auto it = params.find(key);
    if (it == params.end() || !it->is_number()) return fallback;
    return static_cast<float>(it->get<double>());
}

}  // namespace

// Judges the three channels separately against one tolerance. Missing parameters read as 0, so an
// empty node asks for exact black at (0, 0). A screen that cannot be read is answered through
// fails(), not as a service error as in the pointer and image checks.
ActionResult compare_pixel_color(const GraphNode& node, platform::Platform* platform) {
    const nlohmann::json& p = node.parameters;
    const std::int32_t x = integer32_parameter(p, "x", 0), y = integer32_parameter(p, "y", 0);
    const std::int32_t er = integer32_parameter(p, "r", 0), eg = integer32_parameter(p, "g", 0),
                       eb = integer32_parameter(p, "b", 0);
    const std::int32_t tolerance = integer32_parameter(p, "tolerance", 0);
    const auto unreadable = [&] { return fails(fmt::format("Failed to read pixel color at ({}, {})", x, y)); };
    platform::ScreenCapture* capture = platform != nullptr ? platform->screen_capture.get() : nullptr;
    if (capture == nullptr) return unreadable();
    // One pixel of the root window; a point outside the desktop has no colour.
    auto pixel = capture->capture(platform::ScreenRect{x, y, 1, 1});
    // The size test must come before the row is touched: a capture can succeed and still hold no
    // pixel, and the three bytes read next would then lie outside it.
    if (!pixel || pixel->width < 1 || pixel->height < 1) return unreadable();
    // The row stores blue first, then green, then red, hence the reversed indices.
    const std::uint8_t* bgr = pixel->row(0);
    const std::int32_t r = bgr[2], g = bgr[1], b = bgr[0];
    // Differences are taken wide, so an expected value far out of 0..255 cannot wrap around.
    const auto close = [tolerance](std::int32_t current, std::int32_t expected) {
        // The bound is inclusive: 250 against 255 passes with tolerance 5 and not with 4. Zero
        // asks for equality, and a negative tolerance never holds because a distance is never
        // below zero.
        return std::llabs(static_cast<long long>(current) - expected) <= tolerance;
    };
    if (close(r, er) && close(g, eg) && close(b, eb))
        return holds(fmt::format(
            "Pixel color comparison succeeded at ({}, {}) (current: rgb({}, {}, {}), expected: rgb({}, {}, {}) ± {})", x, y,
            r, g, b, er, eg, eb, tolerance));
    return fails(
        fmt::format("La comparaison de couleur de pixel a échoué à ({}, {}) (couleur actuelle: rgb({}, {}, {}), "
                    "attendu: rgb({}, {}, {}) ± {})",
                    x, y, r, g, b, er, eg, eb, tolerance));
}

ActionResult compare_image_present(const GraphNode& node, platform::Platform* platform) {
    const nlohmann::json& p = node.parameters;
    vision::search::ImageRecognitionParameters search;
    search.template_image_data = text_parameter(p, "templateImageData");
    // Answered before any search is set up, so a node without a picture never touches the screen.
    if (search.template_image_data.empty()) return fails("Aucune image de référence sélectionnée");
    search.confidence_threshold = number_parameter(p, "confidenceThreshold", kDefaultConfidence);
    search.search_area = search_area_of(p);
    // These three are fixed for the check; the node can vary only the picture, the threshold and
    // the area.
    search.match_method = "exact";
    search.recognition_mode = "auto";
    search.image_source = "file";
    auto found = vision::search::find_image_present(search, vision::search::desktop_screen(platform));
    // A search that could not be carried out keeps its own error, apart from the plain answer that
    // the picture is not there.
    if (!found) return std::unexpected(std::move(found.error()));
    if (found->found) return holds(fmt::format("Image comparison succeeded (confidence: {:.2f})", found->confidence));
    return fails("L'image de référence n'a pas été trouvée à l'écran");
}

ActionResult compare_window_active(const GraphNode& node, platform::Platform* platform) {
    const std::string expected = text_parameter(node.parameters, "processName");
    // An unreadable foreground window becomes an empty name, which ends in the French answer with
    // nothing after "fenêtre actuelle".
    const std::string foreground =
        system::processes::get_foreground_window_process_name(platform != nullptr ? platform->window_list.get() : nullptr)
            .value_or("");
    // The empty test matters: without it, a node with no name would match the empty name left by a
    // failed reading, and the check would hold.
    if (!expected.empty() && same_name_ascii_case(expected, foreground))
        return holds(fmt::format("Window active comparison succeeded (foreground: {})", foreground));
    return fails(fmt::format("La fenêtre '{}' n'est pas au premier plan (fenêtre actuelle: {})", expected, foreground));
}

ActionResult compare_window_exists(const GraphNode& node, platform::Platform* platform) {
    const std::string written = text_parameter(node.parameters, "titleContains");
    // Only the folded copy is used for matching; the text as written is kept for both messages.
    const std::string needle = core::unicode_lower(written);
    // Listed for an empty text too, which then never holds.
    const auto windows = listed_windows(platform);
    // An empty needle is found at position 0 of every title, so unguarded it would hold for the
    // first window listed. Otherwise any part of a title counts: "Note" matches "My NOTES".
    if (!needle.empty())
        for (const auto& window : windows)
            if (core::unicode_lower(window.title).find(needle) != std::string::npos)
                return holds(fmt::format("Window exists comparison succeeded (title contains: {})", written));
    return fails(fmt::format("Aucune fenêtre dont le titre contient '{}' n'a été trouvée", written));
}

ActionResult compare_mouse_position(const GraphNode& node, platform::Platform* platform) {
    const nlohmann::json& p = node.parameters;
    const bool check_x = flag_parameter(p, "checkX", false), check_y = flag_parameter(p, "checkY", false);
    const std::string op_x = text_parameter(p, "operatorX", "equals"), op_y = text_parameter(p, "operatorY", "equals");
    const std::int64_t value_x = integer_parameter(p, "valueX", 0), value_y = integer_parameter(p, "valueY", 0);
    // Read before the axes are looked at, so an unreadable pointer gives its error even when
    // neither axis is checked.
    auto position = input::mouse::get_mouse_position(input::mouse::hands_of(platform));
    if (!position) return std::unexpected(std::move(position.error()));
    // An axis that is not checked counts as satisfied, whatever its operator and value. Both sides
    // go to the comparison as decimal text.
    const bool x_ok = !check_x || compare_values(std::to_string(position->x), op_x, std::to_string(value_x));
    const bool y_ok = !check_y || compare_values(std::to_string(position->y), op_y, std::to_string(value_y));
    // With both flags off, x_ok and y_ok are both true, so this first test is what keeps a node
    // that checks nothing from holding.
    if ((check_x || check_y) && x_ok && y_ok)
        return holds(fmt::format("Mouse position comparison succeeded (current: {}, {})", position->x, position->y));
    return fails(fmt::format("La comparaison de la position de la souris a échoué (position actuelle: {}, {})", position->x,
                             position->y));
}

// Programs are seen only through the listed windows, so one that runs without a listed window is
// answered as not running. The whole name must agree: "Firefox" matches "firefox" but not
// "firefox-bin".
ActionResult compare_process_running(const GraphNode& node, platform::Platform* platform) {
    std::string expected;
    if (node.parameters.is_object()) {
        // The name sits one level down, inside the chosen application; if that object is missing
        // or of another kind, the name stays empty and the check cannot hold.
        auto app = node.parameters.find("selectedApplication");
        if (app != node.parameters.end() && app->is_object()) expected = text_parameter(*app, "processName");
    }
    const auto windows = listed_windows(platform);
    if (!expected.empty())
        for (const auto& window : windows)
            if (same_name_ascii_case(expected, window.process_name))
                return holds(fmt::format("Process running comparison succeeded ({})", expected));
    return fails(fmt::format("Le processus '{}' n'est pas en cours d'exécution", expected));
}

}  // namespace velto::graph::checks
