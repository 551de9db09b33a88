#pragma once
// Launching an application by its path, plainly or with administrator rights, and the
// process operations that go with it. Failures are plain texts (the commands and the
// action arm make their errors of them); each step writes its console trace line.
//
// Ending running copies before an elevated start never reaches this program itself, its
// ancestors (the session that started it), process 1 or another user's processes, and the
// copies are matched by the executable's exact file name, ignoring case: "sh" ends neither
// bash nor ssh.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.hpp"
#include "system/applications/parameters.hpp"
#include "system/applications/trace.hpp"

namespace velto::system::applications {

struct LaunchTools {
    // Null: this platform cannot start or end programs; every operation fails.
    platform::Processes* processes = nullptr;
    // The launch's fixed pauses (100 ms before the elevation helper is looked at, 500 ms
    // after running copies were ended), in milliseconds.
    std::function<void(std::uint64_t ms)> pause;
    Trace trace = write_trace_line;
};

// Starts the program at the path, with the path as its only argument. Fails with "File not
// found: {path}" when nothing is there, or "Failed to launch application: {path} (Linux
// error: {reason})".
std::expected<ApplicationLaunchResult, std::string> launch_application_normal(const std::string& path,
                                                                              const LaunchTools& tools);

// Asks pkexec to start the program at the path and looks at pkexec once, 100 ms later:
// still running (the password prompt is open) or ended with status 0 is a start initiated;
// another status fails with "PowerShell command failed with status: exit code: {n}".
// Other failures: "File not found: {path}", "Failed to start PowerShell command: {reason}",
// "Failed to check PowerShell status: {reason}".
std::expected<ApplicationLaunchResult, std::string> launch_application_as_admin(const std::string& path,
                                                                                const LaunchTools& tools);

// Asks the process to end. Fails with "Cannot open process PID: {pid} (insufficient
// permissions)" or "Failed to terminate process PID: {pid}".
std::expected<void, std::string> kill_process(std::uint32_t pid, const LaunchTools& tools);

// The ids of the running processes whose executable's file name is the name, ignoring case,
// in the system's order, leaving out this program, its ancestors, process 1 and the
// processes of users other than the one this program runs as. An empty
// name matches nothing; a name holding "/" or ".." is refused (paths.hpp). Fails with
// "Failed to create process snapshot" when the list cannot be read.
std::expected<std::vector<std::uint32_t>, std::string> find_running_processes_by_name(std::string_view name,
                                                                                      const LaunchTools& tools);

// The launch of a request: the trace of the request, the path by its selection mode, then
// the elevated start (after ending running copies of the program) or the plain one.
// Failures besides the operations': "Unknown selection mode", "No application path
// available", "Cannot launch as admin: no application path available".
std::expected<ApplicationLaunchResult, std::string> run_application_launch(const ApplicationLaunchParameters& parameters,
                                                                           const LaunchTools& tools);

}  // namespace velto::system::applications
