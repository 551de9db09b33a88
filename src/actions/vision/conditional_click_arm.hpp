#pragma once
// The conditional-click arm ("conditional_click"): "advanced_type" exactly "image" clicks a
// template image found on the desktop; any other value, or none, clicks a word the screen's
// text recognition finds.

#include "engine/catalogue.hpp"

namespace velto::actions::vision {

engine::ActionResult conditional_click_arm(const engine::MacroAction& action, engine::RunContext& context);

}  // namespace velto::actions::vision
