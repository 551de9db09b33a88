#pragma once
// Processes for unit tests: a table of pretend processes with their parents, nothing
// started or signalled for real. Starts and ends are recorded; each answer can be set.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/processes.hpp"

namespace velto::platform::fake {

class FakeProcesses : public Processes {
public:
    std::expected<std::uint32_t, std::string> start(const std::string& path) override;
    std::expected<std::unique_ptr<WatchedChild>, std::string> start_elevated(const std::string& path) override;
    std::expected<std::vector<RunningProcess>, std::string> list() override;
    std::optional<std::uint32_t> parent_of(std::uint32_t pid) override;
    std::uint32_t own_pid() override;
    std::uint32_t own_uid() override;
    std::expected<void, TerminateFailure> terminate(std::uint32_t pid) override;

    // A pretend process, owned by the program's own user unless `owner` says otherwise; a
    // start adds one too (its parent is the program itself).
    void add(std::uint32_t pid, std::string name, std::uint32_t parent = 1, std::optional<std::uint32_t> owner = {});
    // The user the program runs as (default 1000).
    void set_own_uid(std::uint32_t uid);
    // The program's own id (default 100, a child of 1).
    void set_own_pid(std::uint32_t pid, std::uint32_t parent = 1);

    void refuse_starts(std::string error);
    void refuse_elevated_starts(std::string error);
    void refuse_list(std::string error);
    // Ending this process fails with the given reason.
    void refuse_terminate(std::uint32_t pid, TerminateFailure failure);
    // What polling an elevation helper answers (default: still running).
    void set_elevated_poll(std::expected<std::optional<ChildExit>, std::string> answer);

    // The paths started, elevated ones written "admin {path}", in order.
    std::vector<std::string> started() const;
    // The ids asked to end, in order.
    std::vector<std::uint32_t> terminated() const;
    int polls() const;

private:
    struct Entry {
        std::string name;
        std::uint32_t parent;
        std::uint32_t owner;
    };
    mutable std::mutex mutex_;
    std::map<std::uint32_t, Entry> processes_{{1, {"init", 0, 0}}, {100, {"velto", 1, 1000}}};
    std::uint32_t own_pid_ = 100;
    std::uint32_t own_uid_ = 1000;
    std::uint32_t next_pid_ = 5000;
    std::optional<std::string> start_refusal_;
    std::optional<std::string> elevated_refusal_;
    std::optional<std::string> list_refusal_;
    std::map<std::uint32_t, TerminateFailure> terminate_refusals_;
    std::expected<std::optional<ChildExit>, std::string> poll_answer_ = std::optional<ChildExit>{};
    std::vector<std::string> started_;
    std::vector<std::uint32_t> terminated_;
    std::shared_ptr<int> polls_ = std::make_shared<int>(0);
};

}  // namespace velto::platform::fake
