#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the session bus),
// and a plain message box for when there is none.
//
// Every call may be made from any thread; none of them runs on, or waits for, the UI
// thread except the message box, which the UI runner shows there (and no longer waits
// once it is shown).

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velto::platform {

struct Notification {
    std::string summary;
    std::string body;         // plain text
    std::string body_markup;  // the same text escaped, for a service that reads markup
    // Milliseconds before the service withdraws it; 0 keeps it until dismissed.
    std::int32_t expire_timeout_ms = -1;
    std::optional<std::string> image_uri;   // a file:// URI
    std::optional<std::string> sound_name;  // a sound of the freedesktop theme
    bool suppress_sound = false;            // the service plays no sound of its own
    // Empty: the notification has no default action, and a click on it does nothing.
    // Otherwise called, on a thread of the back end, each time the user activates it.
    std::function<void()> on_default;
};

// Runs a function on the UI thread and waits for it (inline when already there).
using UiRunner = std::function<void(const std::function<void()>&)>;

class Notifications {
public:
    virtual ~Notifications() = default;

    // Hands the notification to the service; returns once the service has taken it, with
    // its id. The error says why not: no session bus, no service on it, a refusal.
    virtual std::expected<std::uint32_t, std::string> notify(Notification notification) = 0;

    // Shows a message box above every window with this caption and text and returns once
    // it is on screen, without waiting for the user to close it. The error says why none
    // could be shown.
    virtual std::expected<void, std::string> message_box(const std::string& caption, const std::string& text) = 0;

    // Where the message box is shown; until this is called, none can be.
    virtual void set_ui_runner(UiRunner runner) = 0;
};

// This build's back end: GDBus on the session bus of $DBUS_SESSION_BUS_ADDRESS (read at
// the first notification), and a GTK dialog when the build has a toolkit.
std::unique_ptr<Notifications> create_notifications();

}  // namespace velto::platform
