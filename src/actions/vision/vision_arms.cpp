#include "actions/vision/vision_arms.hpp"

#include "actions/vision/screenshot_arm.hpp"
#include "engine/catalogue.hpp"

namespace velto::actions::vision {

void attach_vision_arms(engine::Catalogue& catalogue) { catalogue.attach(engine::Arm::Screenshot, screenshot_arm); }

}  // namespace velto::actions::vision
