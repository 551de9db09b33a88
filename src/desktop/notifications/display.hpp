#pragma once
// Showing a notification: the desktop's notification service when there is one, a message
// box above every window when there is not; a click on a notification that carries a
// launch text brings the main window forward and tells the page.
//
// Used by the display_notification command and by the notification action of a macro.

#include <expected>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_read.hpp"
#include "desktop/notifications/notification_params.hpp"

namespace velto::core {
class App;
}
namespace velto::platform {
class Notifications;
}

namespace velto::desktop::notifications {


struct NotificationResult {
    bool success = false;
    std::string message;
    std::string action_performed;
    std::optional<std::string> notification_id;

    bool operator==(const NotificationResult&) const = default;
};

// {"success", "message", "action_performed", "notification_id"}, in this order.
nlohmann::ordered_json to_json(const NotificationResult& result);
std::string describe(const NotificationResult& result);

// Every "&", "<", ">", double quote and apostrophe as its entity; the ampersand first, so
// no entity is escaped twice.
std::string html_escape(std::string_view text);

// Where a click on a notification leads: the application (for the event) and how to bring
// its main window forward.
struct ActivationHandle {
    core::App* app = nullptr;
    std::function<void()> show_main;
};

// Filled once at start-up; a later handle is dropped, and nothing empties it.
class ActivationSlot {
public:
    // False when a handle was there already (it stays).
    bool register_handle(ActivationHandle handle);
    // What a click on a notification with this launch text does: show the main window,
    // then emit "notification-activated" with the launch text. None for an absent or
    // empty launch, and none while no handle is registered. The callback holds copies and
    // may run any number of times, on any thread.
    std::optional<std::function<void()>> callback_for(const std::optional<std::string>& launch) const;

private:
    mutable std::mutex mutex_;
    std::optional<ActivationHandle> handle_;
};

// The program's slot, filled by the start-up wiring.
ActivationSlot& activation_slot();

// The paths a picture may be at, for the relative-name look-up: the current folder and the
// user's home (none when unknown).
struct PictureRoots {
    std::optional<std::string> current_dir;
    std::optional<std::string> home;
};
PictureRoots process_picture_roots();

// The file URI of the picture the path names, looked up as the notification does (a
// relative name in the current folder, then the user's Downloads and Desktop); none when
// no candidate exists. Trace lines say where it looked.
std::optional<std::string> look_up_picture(std::string_view path, const PictureRoots& roots);
// "file://" URIs unchanged; other paths with forward slashes, prefixed "file://" or "file:///".
std::string to_file_uri(std::string_view path);

// Shows it and returns after the service took it, or once the message box standing in for
// it is shown: it never waits for the user. The failure text names why both failed. `service` null: there is no
// notification service on this platform, so the message box is tried at once.
std::expected<NotificationResult, std::string> show_notification(const NotificationParameters& params,
                                                                 platform::Notifications* service,
                                                                 const ActivationSlot& activation);

// The strict reading of the command's record: an object with snake_case keys (null or
// missing is absent, other keys ignored) or an array of the eight values in order; a value
// of the wrong type fails the whole record.
std::expected<NotificationParameters, std::string> read_notification_parameters(const nlohmann::json& value);

}  // namespace velto::desktop::notifications

namespace velto::core::json_read {
template <>
struct Reader<desktop::notifications::NotificationParameters> {
    static Read<desktop::notifications::NotificationParameters> read(const nlohmann::json& v) {
        return desktop::notifications::read_notification_parameters(v);
    }
};
}  // namespace velto::core::json_read
