/*
 * Binds four command names to the media and notification routines. Each handler passes on its
 * arguments, together with the platform service or activation slot it needs, and turns a failure
 * text into a CommandError. The work and the trace lines of its progress belong to the called
 * routines, so the handlers keep no state.
 */
#include "desktop/notifications/commands.hpp"

#include "core/error.hpp"
#include "desktop/media/image_preview.hpp"
#include "desktop/media/sound_player.hpp"
#include "desktop/media/trace.hpp"
#include "desktop/media/user_files.hpp"
#include "desktop/notifications/display.hpp"
#include "platform/platform.hpp"

namespace velto::desktop::notifications {

using dispatch::CommandContext;

void register_notification_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Notifications);

    registry.add("display_notification",
                 [](CommandContext& context,
                    const NotificationParameters& params) -> std::expected<nlohmann::ordered_json, core::CommandError> {
                     media::trace("🚀 Display notification command called with: " + describe(params));
                     // The service pointer may be null; show_notification then returns an error
                     // text instead of using it.
                     auto shown = show_notification(params, context.platform.notifications.get(), activation_slot());
                     if (!shown) return std::unexpected(core::CommandError::from_text(std::move(shown.error())));
                     return to_json(*shown);
                 });

    registry.add("preview_notification_sound",
                 [](CommandContext& context, const std::string& sound) -> std::expected<std::string, core::CommandError> {
                     // A null player is passed on as well: the silent name still succeeds, and
                     // other names get an error.
                     auto played = media::play_sound_by_name(sound, context.platform.sound.get());
                     if (!played) return std::unexpected(core::CommandError::from_text(std::move(played.error())));
                     return std::move(*played);
                 });

    registry.add("load_notification_image_preview",
                 [](CommandContext&, const std::string& path) -> std::expected<std::string, core::CommandError> {
                     auto loaded = media::load_image_preview(path);
                     if (!loaded) return std::unexpected(core::CommandError::from_text(std::move(loaded.error())));
                     return std::move(*loaded);
                 });

    // There is no error path here: an unknown home comes back as an empty path, for which the
    // search returns an empty list.
    registry.add("find_user_files", [](CommandContext&) { return media::find_user_files(media::current_user_home()); });
}

}  // namespace velto::desktop::notifications
