/*
 * Chooses between the image click and the text click for one action and returns the chosen click's
 * result as it is. The system check stands before both, so an unsupported build gives the same
 * error for either kind.
 */
#include "actions/vision/conditional_click_arm.hpp"

#include <string>

#include "actions/vision/image_click.hpp"
#include "actions/vision/text_click.hpp"
#include "core/os.hpp"

namespace velto::actions::vision {

using core::os_detection::kBuildOs;
using core::os_detection::OperatingSystem;

engine::ActionResult conditional_click_arm(const engine::MacroAction& action, engine::RunContext& context) {
    // This key only: "advancedType" plays no part in the choice.
    std::string kind = "text";
    // A value that is not text leaves "text" in place, so it selects the text click.
    if (auto found = action.parameters.find("advanced_type"); found != action.parameters.end() && found->is_string()) {
        kind = found->get<std::string>();
    }
    if (kBuildOs == OperatingSystem::MacOS || kBuildOs == OperatingSystem::Unknown) {
        return std::unexpected(
            core::AppError(core::SystemError{core::system_error::OsNotSupported{std::string(to_string(kBuildOs))}}));
    }
    if (kind == "image") return run_image_click(action, context);
    return run_text_click(action, context);
}

}  // namespace velto::actions::vision
