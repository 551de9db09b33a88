#pragma once
// The threads macro runs happen on. Every run gets a thread of its own with a 16 MiB stack,
// since nested macro calls (up to 16 deep) run on the thread of the run that calls them.
// There is no asynchronous runtime to build on it: the run simply executes there.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace velto::engine {

inline constexpr std::size_t kRunThreadStackBytes = 16u * 1024u * 1024u;

// Why a joined run thread gave no result.
struct RunThreadFailure {
    enum class Kind { NotStarted, Panicked };
    Kind kind;
    std::string reason;  // the system's text, for NotStarted
};

// Starting run threads: the system's, or a test's that fails on purpose or keeps count.
class RunThreads {
public:
    virtual ~RunThreads() = default;
    // Runs `body` on a new run thread and waits for it. Anything the body throws is
    // reported to the panic hook and answered as Panicked.
    virtual std::expected<void, RunThreadFailure> run_and_join(std::function<void()> body);
    // Starts `body` on a new run thread that nobody waits for; the error is the system's
    // text. The body must catch what it throws: an escaping fault is only reported.
    virtual std::expected<void, std::string> start_detached(std::function<void()> body);
};

// The program's run threads (stateless).
RunThreads& system_run_threads();

}  // namespace velto::engine
