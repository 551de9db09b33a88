#pragma once
// Other programs: starting one from its path (plainly, or with administrator rights through
// the system's elevation helper), the list of running processes, and ending one.
//
// A program is always started from an argument vector, never through a shell, so no
// character of a path can be read as a command. Nothing started here is left behind as a
// zombie: a child is reaped when it ends, whether or not anyone looks at it.
//
// Every call may be made from any thread.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::platform {

struct RunningProcess {
    std::uint32_t pid = 0;
    // The executable's file name (no folder); the kernel's short name when the executable
    // cannot be read (another user's process).
    std::string name;
    // The user the process runs as (its real user id).
    std::uint32_t owner_uid = 0;

    bool operator==(const RunningProcess&) const = default;
};

// How a child ended.
struct ChildExit {
    bool signalled = false;  // ended by a signal, `code` being its number
    int code = 0;            // exit status, or the signal's number

    bool operator==(const ChildExit&) const = default;
};

// A started elevation helper, kept to be looked at once.
class WatchedChild {
public:
    virtual ~WatchedChild() = default;
    // Without waiting: none while the child still runs (its user may still be answering the
    // password prompt), else how it ended. The error is the system's reason.
    virtual std::expected<std::optional<ChildExit>, std::string> poll() = 0;
};

enum class TerminateFailure : std::uint8_t {
    NotPermitted,  // the process belongs to someone the program may not signal
    Failed,        // no such process, or an id that cannot name one process
};

class Processes {
public:
    virtual ~Processes() = default;

    // Starts the program at `path` (taken as written, not looked up on the search path),
    // handing it exactly one argument, the path itself, with this program's environment and
    // current folder, in a session of its own. It is not waited for. Answers its process id,
    // or the system's reason it could not be started.
    virtual std::expected<std::uint32_t, std::string> start(const std::string& path) = 0;

    // Asks the elevation helper (pkexec) to start the program at `path`; the helper asks the
    // user for the password. The error is the system's reason the helper could not start.
    virtual std::expected<std::unique_ptr<WatchedChild>, std::string> start_elevated(const std::string& path) = 0;

    // Every running process, in the system's order. The error: the list cannot be read.
    virtual std::expected<std::vector<RunningProcess>, std::string> list() = 0;

    // The parent of a process, none when it has ended or cannot be read.
    virtual std::optional<std::uint32_t> parent_of(std::uint32_t pid) = 0;
    // This program's own process id, and the user it runs as (its real user id).
    virtual std::uint32_t own_pid() = 0;
    virtual std::uint32_t own_uid() = 0;

    // Asks a process to end (SIGTERM) and does not wait for it.
    virtual std::expected<void, TerminateFailure> terminate(std::uint32_t pid) = 0;
};

}  // namespace velto::platform
