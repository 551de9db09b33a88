/*
 * Binds the screenshot and conditional-click handlers to their slots in the catalogue, so a
 * dispatched action of either kind reaches its function.
 */
#include "actions/vision/vision_arms.hpp"

#include "actions/vision/conditional_click_arm.hpp"
#include "actions/vision/screenshot_arm.hpp"
#include "engine/catalogue.hpp"

namespace velto::actions::vision {

void attach_vision_arms(engine::Catalogue& catalogue) {
    catalogue.attach(engine::Arm::Screenshot, screenshot_arm);
    catalogue.attach(engine::Arm::ConditionalClick, conditional_click_arm);
}

}  // namespace velto::actions::vision
