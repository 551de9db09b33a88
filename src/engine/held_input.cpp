#include "engine/held_input.hpp"

#include "platform/platform.hpp"

namespace velto::engine {

void release_held_input(platform::Platform* platform) {
    if (platform == nullptr) return;
    if (platform->pointer) platform->pointer->release_held();
    if (platform->keyboard) platform->keyboard->release_held();
}

}  // namespace velto::engine
