#pragma once
// The notification arm ("notification", "show_message", …): the action's lenient
// parameters become the notification record, shown as the display_notification command
// shows it. A macro's notification carries no launch text, so a click on it does nothing.

#include "engine/catalogue.hpp"

namespace velto::actions::desktop {

engine::ActionResult notification_arm(const engine::MacroAction& action, engine::RunContext& context);

void attach_notification_arm(engine::Catalogue& catalogue);

}  // namespace velto::actions::desktop
