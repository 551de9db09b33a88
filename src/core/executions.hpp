#pragma once
// The registry of running macro executions and the desktop launch this process was
// started with. Both are shared state owned by the shell and guard themselves.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto::core {

// Shared by the registry entry and the run; true asks the run to stop.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Sets the flag and wakes every wait that watches a flag, so a stop takes effect at once
// rather than at the wait's next look at its flag.
void request_stop(const CancelFlag& flag);
// Sleeps until `until` or until the flag is set, whichever comes first; true when it is set.
bool wait_for_stop(const CancelFlag& flag, std::chrono::steady_clock::time_point until);

struct ExecutionControl {
    std::string macro_id;
    std::string macro_name;
    CancelFlag cancel;
};

struct ActiveExecutionInfo {
    std::string execution_id;
    std::string macro_id;
    std::string macro_name;

    // {"executionId", "macroId", "macroName"} in this order.
    nlohmann::ordered_json to_json() const;
    bool operator==(const ActiveExecutionInfo&) const = default;
};

class ExecutionManager {
public:
    // Ends a run's registration when it goes away, but only while the entry is still the
    // one its start made: a later start with the same id owns the entry from then on.
    class Guard {
    public:
        Guard() = default;
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard();
        // Ends the registration now (idempotent).
        void finish();

    private:
        friend class ExecutionManager;
        Guard(ExecutionManager* owner, std::string id, CancelFlag flag)
            : owner_(owner), id_(std::move(id)), flag_(std::move(flag)) {}
        ExecutionManager* owner_ = nullptr;
        std::string id_;
        CancelFlag flag_;
    };

    struct Started {
        CancelFlag cancel;
        Guard guard;
    };

    ExecutionManager() = default;
    ExecutionManager(const ExecutionManager&) = delete;
    ExecutionManager& operator=(const ExecutionManager&) = delete;

    // Registers a run under its id with a fresh, unset flag; an entry with the same id is
    // replaced (its run keeps its old flag but can no longer be reached from here).
    Started start(std::string execution_id, std::string macro_id, std::string macro_name);
    // Removes the entry whatever start made it; an unknown id is no error.
    void finish(std::string_view execution_id);
    // The entry's flag, or null when the id is not registered.
    CancelFlag cancel_flag(std::string_view execution_id) const;
    // Sets the entry's flag; false when the id is not registered.
    bool stop(std::string_view execution_id);
    // A snapshot of every entry, in no particular order.
    std::vector<ActiveExecutionInfo> list() const;

    // Runs without an entry (no history, macro files, action lists, shortcut tests) are
    // counted while their scope lives, so that what must not happen during a run (an
    // update replacing the program) sees them as well as the registered ones.
    class RunScope {
    public:
        RunScope() = default;
        RunScope(RunScope&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        RunScope& operator=(RunScope&& other) noexcept;
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;
        ~RunScope();

    private:
        friend class ExecutionManager;
        explicit RunScope(ExecutionManager* owner) : owner_(owner) {}
        void end();
        ExecutionManager* owner_ = nullptr;
    };
    RunScope count_run();
    // Registered runs plus counted ones (a registered run that is also counted counts twice:
    // the number says whether anything runs, not how many macros do).
    std::size_t running_count() const;

private:
    void finish_if_owned(const std::string& execution_id, const CancelFlag& flag);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, ExecutionControl> entries_;
    std::size_t counted_runs_ = 0;
};

struct DesktopMacroLaunch {
    std::string macro_id;
    bool show_overlay = false;

    // {"macroId", "showOverlay"} in this order.
    nlohmann::ordered_json to_json() const;
    bool operator==(const DesktopMacroLaunch&) const = default;
};

// The launch asked for on this process's own command line, until the page takes it.
class PendingDesktopLaunch {
public:
    explicit PendingDesktopLaunch(std::optional<DesktopMacroLaunch> launch = std::nullopt) : launch_(std::move(launch)) {}
    PendingDesktopLaunch(const PendingDesktopLaunch&) = delete;
    PendingDesktopLaunch& operator=(const PendingDesktopLaunch&) = delete;

    bool has_pending() const;
    // Moves the launch out; every later call yields none.
    std::optional<DesktopMacroLaunch> take();

private:
    mutable std::mutex mutex_;
    std::optional<DesktopMacroLaunch> launch_;
};

}  // namespace velto::core
