#pragma once
// The action families' arms, attached to the program's catalogue in one place. Each family
// of src/actions/ adds its own attach call here; an arm left without a body answers the
// clean "{type} is not available yet" failure.

#include "engine/catalogue.hpp"

namespace velto::actions {

void attach_action_arms(engine::Catalogue& catalogue);

}  // namespace velto::actions
