#pragma once
// Notifications through the freedesktop notification service, spoken to with GDBus.
//
// The back end has a thread of its own running its own GMainContext: the signals of the
// service (a click, a close) are delivered there, so neither the UI thread nor the
// caller's thread has to run a loop for them. Notify itself is a blocking call made on
// the caller's thread. The connection is opened at the first notification and opened
// again when the bus has dropped it.

#include <memory>

#include "platform/notifications.hpp"

namespace velto::platform::linux {

std::unique_ptr<Notifications> create_dbus_notifications();

}  // namespace velto::platform::linux
