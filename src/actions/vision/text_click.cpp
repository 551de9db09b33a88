/*
 * Turns a loosely typed parameter map into a click on a word read from the screen. run_text_click
 * converts the map, adds the random offset to the fixed one, prepares text recognition and hands
 * all of it to execute_conditional_click, returning the first error met on the way. The small
 * readers share one rule: a missing or wrongly typed value comes back empty, and the conversion
 * alone decides whether that means a default, an unset field or an error.
 */
#include "actions/vision/text_click.hpp"

#include <limits>

#include "actions/vision/image_click.hpp"
#include "engine/context.hpp"
#include "input/mouse/hands.hpp"
#include "platform/platform.hpp"
#include "vision/ocr_click/commands.hpp"

namespace velto::actions::vision {

namespace ocr_click = velto::vision::ocr_click;

namespace {

// The result points into params and is valid only as long as params is unchanged. A key holding
// null still counts as present and keeps the alternative from being read.
const nlohmann::json* first_present(const nlohmann::json& params, const char* key, const char* alternative) {
    if (!params.is_object()) return nullptr;
    if (auto it = params.find(key); it != params.end()) return &*it;
    if (auto it = params.find(alternative); it != params.end()) return &*it;
    return nullptr;
}

// A JSON integer of the signed 64-bit range, narrowed to its low 32 bits.
std::optional<std::int32_t> integer_of(const nlohmann::json* value) {
    // is_number_integer holds for both signed and unsigned storage but not for floats, so 3.0 is
    // refused as well as 3.5.
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        // The range check must come before the narrowing, which would otherwise turn a huge number
        // into a plausible small one.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
    }
    // Going through unsigned types keeps the low bits: -10 ends in the 32-bit value 4294967286,
    // which reads back as -10.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value->get<std::int64_t>())));
}

std::optional<std::string> text_of(const nlohmann::json* value) {
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace

std::expected<ocr_click::ConditionalClickParameters, core::AppError> convert_to_conditional_click_parameters(
    const nlohmann::json& params) {
    ocr_click::ConditionalClickParameters p;
    p.capture_mode = text_of(first_present(params, "captureMode", "capture_mode"));
    p.capture_type = text_of(first_present(params, "captureType", "capture_type"));
    p.capture_x = integer_of(first_present(params, "captureX", "capture_x"));
    p.capture_y = integer_of(first_present(params, "captureY", "capture_y"));
    p.capture_width = integer_of(first_present(params, "captureWidth", "capture_width"));
    p.capture_height = integer_of(first_present(params, "captureHeight", "capture_height"));
    if (const nlohmann::json* area = first_present(params, "searchArea", "search_area");
        area != nullptr && area->is_object()) {
        // An area record holds the rectangle under "area"; a bare rectangle is the area itself.
        const nlohmann::json* rect = nullptr;
        // A nested object wins even when the outer record has its own width and height.
        if (auto inner = area->find("area"); inner != area->end() && inner->is_object()) rect = &*inner;
        else if (area->contains("width") && area->contains("height")) rect = area;
        if (rect != nullptr) {
            auto field = [&](const char* key) {
                auto it = rect->find(key);
                return integer_of(it != rect->end() ? &*it : nullptr).value_or(0);
            };
            p.search_area = ocr_click::SearchArea{{field("x"), field("y"), field("width"), field("height")}};
        }
    }
    p.advanced_type = text_of(first_present(params, "advancedType", "advanced_type")).value_or("text");
    p.search_text = text_of(first_present(params, "searchText", "search_text")).value_or("");
    // The offsets have a single spelling, hence the same key twice.
    auto x = integer_of(first_present(params, "x", "x"));
    if (!x) return std::unexpected(core::AppError::input_init("Missing required parameter: x"));
    auto y = integer_of(first_present(params, "y", "y"));
    if (!y) return std::unexpected(core::AppError::input_init("Missing required parameter: y"));
    p.x = *x;
    p.y = *y;
    p.language = text_of(first_present(params, "language", "language"));
    if (const nlohmann::json* confidence = first_present(params, "confidenceThreshold", "confidence_threshold");
        confidence != nullptr && confidence->is_number()) {
        p.confidence_threshold = static_cast<float>(confidence->get<double>());
    }
    return p;
}

engine::ActionResult run_text_click(const engine::MacroAction& action, engine::RunContext& context) {
    auto parameters = convert_to_conditional_click_parameters(action.parameters);
    // A failed conversion returns here, before any recognition setup or input.
    if (!parameters) return std::unexpected(std::move(parameters.error()));
    // The position section's random offset moves the click from the word found, as for an image.
    const RandomOffset offset = random_offset_of(action.parameters, input::mouse::system_timing());
    // Unsigned addition wraps where signed overflow would be undefined: -10 plus 7 is 4294967286 +
    // 7 = 4294967293, read back as -3.
    parameters->x =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(parameters->x) + static_cast<std::uint32_t>(offset.x));
    parameters->y =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(parameters->y) + static_cast<std::uint32_t>(offset.y));
    auto setup = ocr_click::text_click_setup(context.platform,
                                             velto::vision::ocr::find_setup(velto::vision::ocr::default_download_dir()));
    if (!setup) return std::unexpected(std::move(setup.error()));
    return ocr_click::execute_conditional_click(*parameters, *setup, input::mouse::hands_of(context.platform));
}

}  // namespace velto::actions::vision
