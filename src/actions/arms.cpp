/*
 * Hands one catalogue to each action family's attach call in turn, so that a later dispatch
 * through that catalogue can reach their arms. It has to run before the first dispatch that needs
 * them.
 */
#include "actions/arms.hpp"

#include "actions/desktop/notification_arm.hpp"
#include "actions/input/keyboard_arm.hpp"
#include "actions/input/mouse_arm.hpp"
#include "actions/input/text_arm.hpp"
#include "actions/sound/sound_arm.hpp"
#include "actions/system/system_arms.hpp"
#include "actions/vision/vision_arms.hpp"

namespace velto::actions {

void attach_action_arms(engine::Catalogue& catalogue) {
    sound::attach_sound_arm(catalogue);
    input::attach_mouse_arms(catalogue);
    input::attach_keyboard_arm(catalogue);
    input::attach_text_arm(catalogue);
    system::attach_system_arms(catalogue);
    desktop::attach_notification_arm(catalogue);
    vision::attach_vision_arms(catalogue);
}

}  // namespace velto::actions
