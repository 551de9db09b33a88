#pragma once
// Processes on Linux: children started with GLib's g_spawn_async from an argument vector,
// the process list read from /proc, ending by SIGTERM.
//
// A plain start is not waited for: GLib starts it through a short-lived intermediate child,
// so the program is handed to the system's reaper and never lingers as a zombie of ours.
// The elevation helper is our own child, polled once; when the poll does not see it end, a
// small detached thread waits for it, so it is reaped whenever it ends.

#include <memory>
#include <string>

#include "platform/processes.hpp"

namespace velto::platform::linux {

// `elevation_helper`: the program that starts another with administrator rights, looked up
// on the search path when it holds no "/" (tests hand in a stand-in).
std::unique_ptr<Processes> create_processes(std::string elevation_helper = "pkexec");

}  // namespace velto::platform::linux
