/*
 * Shows the notification an action describes and answers with the resulting message. The
 * conversion has no error result, so the one failure handled here comes from showing the
 * notification.
 */
#include "actions/system/notification_arm.hpp"

#include "actions/system/notification_params.hpp"
#include "core/logging.hpp"
#include "desktop/notifications/display.hpp"
#include "desktop/notifications/trace.hpp"
#include "engine/context.hpp"
#include "platform/platform.hpp"

namespace velto::actions::system {

namespace notifications = velto::desktop::notifications;

engine::ActionResult notification_arm(const engine::MacroAction& action, engine::RunContext& context) {
    NotificationParameters params = convert_to_notification_parameters(action.parameters);
    desktop::trace("🚀 Display notification command called with: " + describe(params));
    // Null when the run has no platform or the platform no notification service; show_notification
    // is called all the same.
    platform::Notifications* service = context.platform != nullptr ? context.platform->notifications.get() : nullptr;
    auto shown = notifications::show_notification(params, service, notifications::activation_slot());
    if (!shown) {
        Logger::log(LogCategory::Error, "Failed to execute notification: " + shown.error());
        // The answer's prefix differs from the one in the log, so a search for one text does not
        // find the other.
        return std::unexpected(AppError::input_init("Notification execution failed: " + shown.error()));
    }
    Logger::log(LogCategory::System, "Notification executed successfully: " + notifications::describe(*shown));
    // The log gets the full description, the caller only the message.
    return CommandResponse::make_success(ActionType::Notification, shown->message);
}

void attach_notification_arm(engine::Catalogue& catalogue) {
    catalogue.attach(engine::Arm::Notification, notification_arm);
}

}  // namespace velto::actions::system
