#pragma once
// The system actions' arms, attached to the program's catalogue in one call.

namespace velto::engine {
class Catalogue;
}

namespace velto::actions::system {

void attach_system_arms(engine::Catalogue& catalogue);

}  // namespace velto::actions::system
