#pragma once
// The image branch of the conditional click ("advanced_type" "image"): the action's
// lenient parameter map becomes the image click's parameters, and the click runs with the
// run's pacing. The conditional-click arm chooses this branch; it is not an arm itself.

#include <expected>
#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "engine/catalogue.hpp"
#include "vision/search/image_search.hpp"

namespace velto::actions::vision {

// The template from "selectedImage" (else "selected_image"), or failing those from
// "capturedImage" (else "captured_image"), each an object with "dataUrl" (else
// "data_url"); the search area from the editor's "imageSearchArea" (an area record or a
// bare rectangle; anything else is no area); the other fields by their camelCase key, then
// the snake_case one. Errors are System InputInit.
std::expected<velto::vision::search::ImageRecognitionParameters, core::AppError> convert_to_image_recognition_parameters(
    const nlohmann::json& params);

// The click offset drawn from the editor's position section ("enableRandomOffset" and the
// four bounds), zero when it is off; added to the parameters' x and y.
struct RandomOffset {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
RandomOffset random_offset_of(const nlohmann::json& params, input::mouse::Timing& timing);

engine::ActionResult run_image_click(const engine::MacroAction& action, engine::RunContext& context);

}  // namespace velto::actions::vision
