#pragma once
// The screen-vision actions' arms, attached to the program's catalogue in one call.

namespace velto::engine {
class Catalogue;
}

namespace velto::actions::vision {

void attach_vision_arms(engine::Catalogue& catalogue);

}  // namespace velto::actions::vision
