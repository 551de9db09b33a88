/*
 * Finds a template image on the desktop and clicks it, starting from an action's JSON. The
 * parameters are converted first, then a random offset may be added to their coordinates, and the
 * search runs with a screen and mouse hands built from the context's platform. Pauses go through
 * the run's clock, so whoever paces the run also controls the waits of the click. Conversion
 * errors return before the screen is used.
 */
#include "actions/vision/image_click.hpp"

#include "core/numbers.hpp"
#include "engine/context.hpp"
#include "engine/params.hpp"
#include "input/mouse/hands.hpp"
#include "platform/platform.hpp"

namespace velto::actions::vision {

namespace search = velto::vision::search;

namespace {

// The value under the first of the two keys that is present, or null.
const nlohmann::json* first_present(const nlohmann::json& params, const char* key, const char* alternative) {
    // Presence alone decides: a first key holding null or a value of the wrong kind is still
    // returned, and the alternative is not tried.
    if (!params.is_object()) return nullptr;
    if (auto it = params.find(key); it != params.end()) return &*it;
    if (auto it = params.find(alternative); it != params.end()) return &*it;
    return nullptr;
}

std::expected<std::string, core::AppError> data_url_of(const nlohmann::json& image, const char* which) {
    if (image.is_object()) {
        const nlohmann::json* url = first_present(image, "dataUrl", "data_url");
        if (url != nullptr && url->is_string()) return url->get<std::string>();
    }
    // Reached for an image that is not an object, has no URL key, or has a URL that is not text;
    // the message names the image it came from.
    return std::unexpected(core::AppError::input_init(std::string("Missing dataUrl in ") + which));
}

// Splits the mouse timing in two: sleeps go to the run's pacing, while random numbers still come
// from the system timing. It keeps only a reference, so the pacing must outlive it.
class RunTiming final : public input::mouse::Timing {
public:
    explicit RunTiming(engine::Pacing& pacing) : pacing_(pacing) {}
    void sleep_ms(std::uint32_t ms) override { pacing_.pause(ms); }
    int uniform(int a, int b) override { return input::mouse::system_timing().uniform(a, b); }

private:
    engine::Pacing& pacing_;
};

}  // namespace

std::expected<search::ImageRecognitionParameters, core::AppError> convert_to_image_recognition_parameters(
    const nlohmann::json& params) {
    search::ImageRecognitionParameters p;
    // A selected image that is present but unusable is an error; the captured image is tried only
    // when neither selected key exists.
    if (const nlohmann::json* selected = first_present(params, "selectedImage", "selected_image")) {
        auto url = data_url_of(*selected, "selectedImage");
        if (!url) return std::unexpected(std::move(url.error()));
        p.template_image_data = std::move(*url);
    } else if (const nlohmann::json* captured = first_present(params, "capturedImage", "captured_image")) {
        auto url = data_url_of(*captured, "capturedImage");
        if (!url) return std::unexpected(std::move(url.error()));
        p.template_image_data = std::move(*url);
    } else {
        return std::unexpected(core::AppError::input_init("No image data found (selectedImage/capturedImage required)"));
    }
    // The full search-area record is tried first, then a bare area, which is wrapped into a
    // record. If neither can be read, the search area stays unset and no error is raised.
    if (const nlohmann::json* area = first_present(params, "imageSearchArea", "imageSearchArea"); area != nullptr) {
        if (auto record = search::read_search_area(*area); record) p.search_area = *record;
        else if (auto bare = search::read_area(*area); bare) p.search_area = search::SearchArea{*bare};
    }
    const nlohmann::json* confidence = first_present(params, "confidenceThreshold", "confidence_threshold");
    // Any JSON number is taken as given, with no range check here; a missing or non-numeric value
    // means 0.75.
    p.confidence_threshold =
        confidence != nullptr && confidence->is_number() ? static_cast<float>(confidence->get<double>()) : 0.75f;
    p.match_method = engine::get_string_param(params, "matchMethod", "match_method").value_or("exact");
    p.recognition_mode = engine::get_string_param(params, "recognitionMode", "recognition_mode").value_or("auto");
    p.image_source = engine::get_string_param(params, "imageSelectionType", "image_selection_type").value_or("file");
    // The coordinates are read as integers, so a fraction such as 12.5 gives no value and is
    // reported as missing.
    auto x = engine::get_i32_param(params, "x", "x");
    if (!x) return std::unexpected(core::AppError::input_init("Missing required parameter: x"));
    auto y = engine::get_i32_param(params, "y", "y");
    if (!y) return std::unexpected(core::AppError::input_init("Missing required parameter: y"));
    p.x = *x;
    p.y = *y;
    return p;
}

RandomOffset random_offset_of(const nlohmann::json& params, input::mouse::Timing& timing) {
    const nlohmann::json* flag = first_present(params, "enableRandomOffset", "enable_random_offset");
    // Only a JSON true switches the offset on; text such as "yes" gives a zero offset.
    if (flag == nullptr || !flag->is_boolean() || !flag->get<bool>()) return {};
    auto between = [&](const char* min_key, const char* min_alt, const char* max_key, const char* max_alt) {
        // A missing bound counts as 0, so a minimum of -4 alone draws between -4 and 0. Equal
        // bounds are returned directly, without using up a random number.
        const std::int32_t lo = engine::get_i32_param(params, min_key, min_alt).value_or(0);
        const std::int32_t hi = engine::get_i32_param(params, max_key, max_alt).value_or(0);
        return lo == hi ? lo : timing.uniform(lo, hi);
    };
    RandomOffset offset;
    offset.x = between("randomOffsetMinX", "random_offset_min_x", "randomOffsetMaxX", "random_offset_max_x");
    offset.y = between("randomOffsetMinY", "random_offset_min_y", "randomOffsetMaxY", "random_offset_max_y");
    return offset;
}

engine::ActionResult run_image_click(const engine::MacroAction& action, engine::RunContext& context) {
    auto parameters = convert_to_image_recognition_parameters(action.parameters);
    if (!parameters) return std::unexpected(std::move(parameters.error()));
    // The hands below receive a pointer to this object, so it has to live until the click has
    // finished.
    RunTiming timing(context.clock());
    const RandomOffset offset = random_offset_of(action.parameters, timing);
    // The sum wraps on overflow, since a plain signed addition past the int32 limit would be
    // undefined behaviour.
    parameters->x = core::wrapping_add(parameters->x, offset.x);
    parameters->y = core::wrapping_add(parameters->y, offset.y);

    const search::Screen screen = search::desktop_screen(context.platform);
    auto debug_dir = search::default_debug_dir();
    // Without a default debug directory an empty path is passed, and the search still runs.
    return search::execute_image_recognition_click(*parameters, screen, input::mouse::hands_of(context.platform, &timing),
                                                   debug_dir ? *debug_dir : std::filesystem::path());
}

}  // namespace velto::actions::vision
