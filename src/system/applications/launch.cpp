/*
 * Carries out launch requests: it settles on a path from the selection mode, then starts the
 * program plainly or with administrator rights. Before an elevated start it looks for running
 * copies of the same executable and asks each to end, and trouble in that stage is traced without
 * stopping the launch. Process work goes through the Processes pointer in LaunchTools, and waiting
 * goes through its pause function, so both can be replaced. Failures travel back as plain texts,
 * while the trace lines record the steps and their durations.
 */
#include "system/applications/launch.hpp"

#include <fmt/format.h>

#include <chrono>
#include <set>

#include "core/text.hpp"
#include "system/applications/paths.hpp"

namespace velto::system::applications {

namespace {

using Clock = std::chrono::steady_clock;

std::string since(Clock::time_point start) { return format_duration(Clock::now() - start); }

constexpr std::string_view kNoProcessControl = "this platform cannot start or end programs";

// This program, the processes it descends from, and process 1: ending one of them would
// end the program in the middle of the launch, or the user's session.
std::set<std::uint32_t> protected_processes(platform::Processes& processes) {
    // Climbs from this process to its parents and collects every id on the way. With own id 900,
    // parent 700 and then 1, the result is 0, 1, 700 and 900. The climb stops at process 1, at an
    // id already collected, which rules out an endless loop, or at a parent that cannot be read;
    // what was gathered so far is still returned.
    std::set<std::uint32_t> kept{0, 1};
    std::uint32_t pid = processes.own_pid();
    while (pid > 1 && kept.insert(pid).second) {
        auto parent = processes.parent_of(pid);
        if (!parent) break;
        pid = *parent;
    }
    return kept;
}

// "exit code: 1", or for a status with its top bit set "exit code: 0x…"; a signal by number.
std::string exit_text(const platform::ChildExit& exit) {
    // For a signalled end the code is the signal's number, so it must not be read as an exit
    // status.
    if (exit.signalled) return fmt::format("signal: {}", exit.code);
    // The unsigned view makes the top bit testable and gives the hexadecimal form: -1 becomes
    // 0xffffffff, while 1 stays decimal.
    const auto code = static_cast<std::uint32_t>(exit.code);
    if ((code & 0x80000000u) != 0) return fmt::format("exit code: {:#x}", code);
    return fmt::format("exit code: {}", exit.code);
}

}  // namespace

std::expected<ApplicationLaunchResult, std::string> launch_application_normal(const std::string& path,
                                                                              const LaunchTools& tools) {
    tools.trace(fmt::format("🚀 [NORMAL] Launching application: {}", path));
    const auto start = Clock::now();
    // Checked before any start, so a wrong path gets this text and not the system's reason for a
    // failed start.
    if (!something_at(path)) return std::unexpected(fmt::format("File not found: {}", path));

    tools.trace("🚀 [NORMAL] Calling CreateProcessW...");
    const auto call = Clock::now();
    // A missing process interface is turned into the same kind of failure as a refused start, so
    // the trace line and the error below serve both.
    std::expected<std::uint32_t, std::string> pid =
        tools.processes != nullptr ? tools.processes->start(path) : std::unexpected(std::string(kNoProcessControl));
    tools.trace(fmt::format("⏱️ [NORMAL] CreateProcessW completed in: {} (result: {})", since(call), pid ? 1 : 0));
    if (!pid) return std::unexpected(fmt::format("Failed to launch application: {} (Linux error: {})", path, pid.error()));

    const std::string name = display_name(path);
    tools.trace(
        fmt::format("✅ [NORMAL] Application launched successfully: {} (PID: {}, total time: {})", name, *pid, since(start)));
    return ApplicationLaunchResult{true, fmt::format("Application '{}' launched successfully", name),
                                   fmt::format("Launched {}", name), *pid};
}

std::expected<ApplicationLaunchResult, std::string> launch_application_as_admin(const std::string& path,
                                                                                const LaunchTools& tools) {
    tools.trace(fmt::format("🔐 [ADMIN] Starting admin launch for: {}", path));
    const auto start = Clock::now();
    if (!something_at(path)) return std::unexpected(fmt::format("File not found: {}", path));

    tools.trace("🔐 [ADMIN] Using PowerShell Start-Process with -Verb RunAs...");
    const auto spawn = Clock::now();
    if (tools.processes == nullptr)
        return std::unexpected(fmt::format("Failed to start PowerShell command: {}", kNoProcessControl));
    auto helper = tools.processes->start_elevated(path);
    if (!helper) return std::unexpected(fmt::format("Failed to start PowerShell command: {}", helper.error()));
    tools.trace(fmt::format("⏱️ [ADMIN] PowerShell command spawned in: {}", since(spawn)));
    // Gives the helper time to fail early. Without a pause function the status is looked at
    // straight away, when a helper about to fail may still count as running.
    if (tools.pause) tools.pause(100);

    // The answer has three forms: an error when the status cannot be read, an empty value while
    // the helper still runs, and its exit once it has ended.
    auto state = (*helper)->poll();
    if (!state) return std::unexpected(fmt::format("Failed to check PowerShell status: {}", state.error()));
    const std::string name = display_name(path);
    if (*state) {
        // The signal is tested as well as the code, since a helper ended by a signal has not
        // succeeded whatever its code holds.
        if ((*state)->signalled || (*state)->code != 0)
            return std::unexpected(fmt::format("PowerShell command failed with status: {}", exit_text(**state)));
        tools.trace(fmt::format("✅ [ADMIN] Admin launch initiated successfully: {} (total time: {})", name, since(start)));
    } else {
        tools.trace(fmt::format("✅ [ADMIN] Admin launch initiated: {} (total time: {})", name, since(start)));
    }
    // No process id is given: what was started here is the helper, and its id would not be that of
    // the application.
    return ApplicationLaunchResult{true, fmt::format("Application '{}' launch initiated as administrator", name),
                                   fmt::format("Launched {} as admin", name), std::nullopt};
}

std::expected<void, std::string> kill_process(std::uint32_t pid, const LaunchTools& tools) {
    tools.trace(fmt::format("🔪 Killing process PID: {}", pid));
    if (tools.processes == nullptr) return std::unexpected(fmt::format("Failed to terminate process PID: {}", pid));
    auto ended = tools.processes->terminate(pid);
    if (!ended) {
        // Missing permission gets its own text; the other reasons share the general one.
        if (ended.error() == platform::TerminateFailure::NotPermitted)
            return std::unexpected(fmt::format("Cannot open process PID: {} (insufficient permissions)", pid));
        return std::unexpected(fmt::format("Failed to terminate process PID: {}", pid));
    }
    tools.trace(fmt::format("✅ Process {} terminated successfully", pid));
    return {};
}

std::expected<std::vector<std::uint32_t>, std::string> find_running_processes_by_name(std::string_view name,
                                                                                      const LaunchTools& tools) {
    tools.trace(fmt::format("🔍 Searching for running processes with name: {}", name));
    std::vector<std::uint32_t> found;
    // An empty name skips the whole search and succeeds with an empty list, even when there is no
    // process interface.
    if (!name.empty()) {
        // Refused before the process list is read, so a name with a path in it never gets
        // compared.
        if (auto refusal = bare_name_refusal(name)) return std::unexpected(std::move(*refusal));
        if (tools.processes == nullptr) return std::unexpected(std::string("Failed to create process snapshot"));
        auto listed = tools.processes->list();
        if (!listed) return std::unexpected(std::string("Failed to create process snapshot"));
        // Collected once, before the loop, and applied to all entries of the list.
        const std::set<std::uint32_t> kept = protected_processes(*tools.processes);
        // Only the user's own copies: a program running with administrator rights must not
        // end what other users run.
        const std::uint32_t user = tools.processes->own_uid();
        const std::string wanted = core::unicode_lower(name);
        for (const platform::RunningProcess& process : *listed) {
            // An entry must pass all three tests: not protected, owned by this user, and equal in
            // full after lowering both names. "Editor" matches "editor" but not "editor-helper".
            if (kept.count(process.pid) != 0 || process.owner_uid != user || core::unicode_lower(process.name) != wanted)
                continue;
            tools.trace(fmt::format("📋 Found running process: {} (PID: {})", process.name, process.pid));
            found.push_back(process.pid);
        }
    }
    if (found.empty()) tools.trace(fmt::format("❌ No running processes found for: {}", name));
    else tools.trace(fmt::format("✅ Found {} running process(es) for: {}", found.size(), name));
    return found;
}

// Chooses the path first and fails on an unknown mode before any process is touched. The elevated
// branch returns by itself, so the plain start at the end is reached only without administrator
// rights.
std::expected<ApplicationLaunchResult, std::string> run_application_launch(const ApplicationLaunchParameters& p,
                                                                           const LaunchTools& tools) {
    tools.trace(fmt::format("🚀 Executing application launch: {}", debug_string(p)));

    std::optional<std::string> path;
    if (p.selection_mode == "browse") {
        // Taken without a check; if nothing is there, the start itself answers with "File not
        // found".
        path = p.application_path;
    } else if (p.selection_mode == "existing") {
        // Here a path that is empty or leads nowhere leaves the choice unset, so the request ends
        // with a "no application path available" text and not with "File not found".
        if (p.application_path && !p.application_path->empty() && something_at(*p.application_path))
            path = p.application_path;
    } else {
        return std::unexpected(std::string("Unknown selection mode"));
    }

    // A request that does not mention administrator rights is treated as a plain launch.
    if (p.run_as_admin.value_or(false)) {
        if (!path) return std::unexpected(std::string("Cannot launch as admin: no application path available"));
        // Only the file name is matched: "/opt/tool/Editor" searches for "Editor". A path without
        // a final component is used whole.
        const std::string match = final_component(*path).value_or(*path);
        auto running = find_running_processes_by_name(match, tools);
        // A failed search is traced and passed over; the elevated start below still takes place.
        if (!running) {
            tools.trace(fmt::format("⚠️ Error checking running processes: {}", running.error()));
        } else if (running->empty()) {
            tools.trace(fmt::format("ℹ️ No running instances found for {}", match));
        } else {
            tools.trace(fmt::format("⚠️ Found {} running instance(s) of {}", running->size(), match));
            const auto start = Clock::now();
            std::size_t ended = 0;
            for (std::uint32_t pid : *running) {
                tools.trace(fmt::format("🔪 [KILL] Starting kill for PID: {}", pid));
                auto killed = kill_process(pid, tools);
                // One copy that cannot be ended does not keep the others from being tried, and the
                // count decides whether a wait is needed.
                if (killed) ++ended;
                else tools.trace(fmt::format("⚠️ Failed to kill process {}: {}", pid, killed.error()));
            }
            tools.trace(fmt::format("⏱️ [KILL] Killed {}/{} processes in: {}", ended, running->size(), since(start)));
            // Ending a process is only a request, so the copies get half a second to go away. If
            // none accepted it, there is nothing to wait for.
            if (ended > 0) {
                tools.trace("⏳ [SLEEP] Waiting 500ms for cleanup...");
                if (tools.pause) tools.pause(500);
            }
        }
        return launch_application_as_admin(*path, tools);
    }

    if (!path) return std::unexpected(std::string("No application path available"));
    tools.trace(fmt::format("🎯 Launching app by path: {}", *path));
    return launch_application_normal(*path, tools);
}

}  // namespace velto::system::applications
