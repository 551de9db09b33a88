/*
 * Turns a notification action into a shown notification: the parameters are converted into a
 * record, traced, and passed to show_notification with the platform's service and the activation
 * slot. The outcome is logged and becomes the arm's result, either a success response or an
 * input_init error that wraps the reason.
 */
#include "actions/desktop/notification_arm.hpp"

#include "core/logging.hpp"
#include "desktop/media/trace.hpp"
#include "desktop/notifications/display.hpp"
#include "desktop/notifications/notification_params.hpp"
#include "engine/context.hpp"
#include "platform/platform.hpp"

namespace velto::actions::desktop {

namespace notifications = velto::desktop::notifications;

engine::ActionResult notification_arm(const engine::MacroAction& action, engine::RunContext& context) {
    notifications::NotificationParameters params = notifications::convert_to_notification_parameters(action.parameters);
    velto::desktop::media::trace("🚀 Display notification command called with: " + notifications::describe(params));
    // Without a platform the service is null, and show_notification still gets the call.
    platform::Notifications* service = context.platform != nullptr ? context.platform->notifications.get() : nullptr;
    auto shown = notifications::show_notification(params, service, notifications::activation_slot());
    if (!shown) {
        core::Logger::log(core::LogCategory::Error, "Failed to execute notification: " + shown.error());
        return std::unexpected(core::AppError::input_init("Notification execution failed: " + shown.error()));
    }
    core::Logger::log(core::LogCategory::System, "Notification executed successfully: " + notifications::describe(*shown));
    // The message is taken from the result because it differs between a toast and the fallback
    // box.
    return core::CommandResponse::make_success(core::ActionType::Notification, shown->message);
}

void attach_notification_arm(engine::Catalogue& catalogue) { catalogue.attach(engine::Arm::Notification, notification_arm); }

}  // namespace velto::actions::desktop
