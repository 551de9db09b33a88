#include "actions/system/system_arms.hpp"

#include "actions/system/launch_arm.hpp"
#include "engine/catalogue.hpp"

namespace velto::actions::system {

void attach_system_arms([[maybe_unused]] engine::Catalogue& catalogue) {
    attach_launch_arm(catalogue);
}

}  // namespace velto::actions::system
