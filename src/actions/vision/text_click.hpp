#pragma once
// The text branch of the conditional click (any "advanced_type" but "image"): the action's
// lenient parameter map becomes the text click's parameters, and the word found on the
// screen is clicked. The conditional-click arm chooses this branch; it is not an arm itself.

#include <expected>
#include <nlohmann/json.hpp>

#include "core/error.hpp"
#include "engine/catalogue.hpp"
#include "vision/ocr_click/ocr_click.hpp"

namespace velto::actions::vision {

// Each field by its camelCase key, then its snake_case one, the first present deciding (a
// value of the wrong kind counts as missing); "x" and "y" are required integers, errors
// System InputInit "Missing required parameter: x".
std::expected<velto::vision::ocr_click::ConditionalClickParameters, core::AppError> convert_to_conditional_click_parameters(
    const nlohmann::json& params);

engine::ActionResult run_text_click(const engine::MacroAction& action, engine::RunContext& context);

}  // namespace velto::actions::vision
