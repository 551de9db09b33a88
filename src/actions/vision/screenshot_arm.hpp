#pragma once
// The screenshot arm ("screenshot_category"): reads where a screen-capture action captures
// and hands it to the capture action (vision/capture), which leaves the image on the
// clipboard.

#include <nlohmann/json.hpp>

#include "core/os.hpp"
#include "engine/catalogue.hpp"
#include "vision/capture/capture_commands.hpp"

namespace velto::actions::vision {

// The capture type ("capture_type", then "captureType": the first that holds text; "full"
// when neither does), then, unless it is exactly "full", the area: the flat keys
// "capture_area_x"/"x", "capture_area_y"/"y", "capture_area_width"/"width",
// "capture_area_height"/"height" (the first usable value of each), else the nested
// {"area": {x, y, width, height}} under "captureArea", else "capture_area". A nested area
// that lacks a value, or holds one of the wrong kind, is System InputInit ("Missing 'x'
// coordinate in capture area", "Invalid 'width' format", …). `repeat_count` absent is 1.
std::expected<velto::vision::capture::ScreenCaptureActionParameters, core::AppError> screen_capture_parameters_from(
    const nlohmann::json& parameters, std::optional<std::uint32_t> repeat_count);

// Logs the parameters, reads them, checks the system (Windows and Linux go on), captures.
engine::ActionResult execute_screen_capture_action_with_os(const engine::MacroAction& action,
                                                           core::os_detection::OperatingSystem os,
                                                           const velto::vision::capture::CaptureDevices& devices);

engine::ActionResult screenshot_arm(const engine::MacroAction& action, engine::RunContext& context);

}  // namespace velto::actions::vision
