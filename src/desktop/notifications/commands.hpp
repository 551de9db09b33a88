#pragma once
// The notification commands: display_notification, preview_notification_sound,
// load_notification_image_preview and find_user_files.

#include "dispatch/registry.hpp"

namespace velto::desktop::notifications {

void register_notification_commands(dispatch::CommandSet& commands);

}  // namespace velto::desktop::notifications
