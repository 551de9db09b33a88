#include "actions/system/system_arms.hpp"

#include "engine/catalogue.hpp"

namespace velto::actions::system {

void attach_system_arms([[maybe_unused]] engine::Catalogue& catalogue) {
}

}  // namespace velto::actions::system
