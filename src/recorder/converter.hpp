#pragma once
// Turns a finished recording's captured events into the stored action rows of a new macro:
// pauses become delays, text runs text actions, keys key or combination actions, and
// button presses clicks at the pointer's position of that moment, optionally reached by a
// pointer movement.

#include <vector>

#include "macros/models.hpp"
#include "recorder/events.hpp"

namespace velto::recorder {

std::vector<macros::models::MacroAction> convert_events_to_actions(std::vector<CapturedEvent> events, bool with_movements);

}  // namespace velto::recorder
