#include "actions/arms.hpp"

namespace velto::actions {

void attach_action_arms(engine::Catalogue& catalogue) { (void)catalogue; }

}  // namespace velto::actions
