/*
 * Keeps a table of pretend processes keyed by pid, which starts and add() fill, terminate()
 * empties and list() and parent_of() read. A configured refusal is answered before the table
 * changes. Elevated starts stay out of the table: they hand back a child object that repeats a
 * preset poll answer and shares its poll counter with the table's owner.
 */
#include "platform/fake/fake_processes.hpp"

namespace velto::platform::fake {

namespace {

// Holds its own copy of the answer, so it repeats the same one at each poll. The counter is shared
// through a shared_ptr, which keeps it valid even if the child outlives the FakeProcesses that
// made it.
class FakeChild final : public WatchedChild {
public:
    FakeChild(std::expected<std::optional<ChildExit>, std::string> answer, std::shared_ptr<int> polls)
        : answer_(std::move(answer)), polls_(std::move(polls)) {}
    std::expected<std::optional<ChildExit>, std::string> poll() override {
        ++*polls_;
        return answer_;
    }

private:
    std::expected<std::optional<ChildExit>, std::string> answer_;
    std::shared_ptr<int> polls_;
};

}  // namespace

std::expected<std::uint32_t, std::string> FakeProcesses::start(const std::string& path) {
    std::lock_guard lock(mutex_);
    // A refused start leaves no trace: no recorded path and no pid used up.
    if (start_refusal_) return std::unexpected(*start_refusal_);
    started_.push_back(path);
    const std::uint32_t pid = next_pid_++;
    const auto slash = path.rfind('/');
    // The name is what follows the last slash: "/usr/bin/foo" has it at index 8 and gives "foo"; a
    // path without a slash is used whole.
    processes_[pid] = {slash == std::string::npos ? path : path.substr(slash + 1), own_pid_, own_uid_};
    return pid;
}

std::expected<std::unique_ptr<WatchedChild>, std::string> FakeProcesses::start_elevated(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (elevated_refusal_) return std::unexpected(*elevated_refusal_);
    started_.push_back("admin " + path);
    // The child copies the poll answer as it is now, so a later set_elevated_poll() affects only
    // children started after it.
    return std::unique_ptr<WatchedChild>(std::make_unique<FakeChild>(poll_answer_, polls_));
}

std::expected<std::vector<RunningProcess>, std::string> FakeProcesses::list() {
    std::lock_guard lock(mutex_);
    if (list_refusal_) return std::unexpected(*list_refusal_);
    std::vector<RunningProcess> out;
    // The map is ordered by key, so the list comes out in ascending pid order.
    for (const auto& [pid, entry] : processes_) out.push_back({pid, entry.name, entry.owner});
    return out;
}

std::optional<std::uint32_t> FakeProcesses::parent_of(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    auto it = processes_.find(pid);
    if (it == processes_.end()) return std::nullopt;
    return it->second.parent;
}

std::uint32_t FakeProcesses::own_pid() {
    std::lock_guard lock(mutex_);
    return own_pid_;
}

std::uint32_t FakeProcesses::own_uid() {
    std::lock_guard lock(mutex_);
    return own_uid_;
}

std::expected<void, TerminateFailure> FakeProcesses::terminate(std::uint32_t pid) {
    std::lock_guard lock(mutex_);
    // Recorded before the outcome is known, so refused and unknown pids appear in terminated()
    // too.
    terminated_.push_back(pid);
    // A refusal wins over the table: the process stays listed, and it need not exist at all.
    if (auto refusal = terminate_refusals_.find(pid); refusal != terminate_refusals_.end())
        return std::unexpected(refusal->second);
    if (processes_.erase(pid) == 0) return std::unexpected(TerminateFailure::Failed);
    return {};
}

void FakeProcesses::add(std::uint32_t pid, std::string name, std::uint32_t parent, std::optional<std::uint32_t> owner) {
    std::lock_guard lock(mutex_);
    // The default owner is resolved here, so a later set_own_uid() does not change processes
    // already added. An existing pid is overwritten.
    processes_[pid] = {std::move(name), parent, owner.value_or(own_uid_)};
}

void FakeProcesses::set_own_uid(std::uint32_t uid) {
    std::lock_guard lock(mutex_);
    own_uid_ = uid;
    processes_[own_pid_].owner = uid;
}

void FakeProcesses::set_own_pid(std::uint32_t pid, std::uint32_t parent) {
    std::lock_guard lock(mutex_);
    // The old entry goes first, so the program is listed once and passing the current pid again
    // still works. Processes started earlier keep the old pid as their parent.
    processes_.erase(own_pid_);
    own_pid_ = pid;
    processes_[pid] = {"velto", parent, own_uid_};
}

void FakeProcesses::refuse_starts(std::string error) {
    std::lock_guard lock(mutex_);
    start_refusal_ = std::move(error);
}

void FakeProcesses::refuse_elevated_starts(std::string error) {
    std::lock_guard lock(mutex_);
    elevated_refusal_ = std::move(error);
}

void FakeProcesses::refuse_list(std::string error) {
    std::lock_guard lock(mutex_);
    list_refusal_ = std::move(error);
}

void FakeProcesses::refuse_terminate(std::uint32_t pid, TerminateFailure failure) {
    std::lock_guard lock(mutex_);
    terminate_refusals_[pid] = failure;
}

void FakeProcesses::set_elevated_poll(std::expected<std::optional<ChildExit>, std::string> answer) {
    std::lock_guard lock(mutex_);
    poll_answer_ = std::move(answer);
}

std::vector<std::string> FakeProcesses::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::vector<std::uint32_t> FakeProcesses::terminated() const {
    std::lock_guard lock(mutex_);
    return terminated_;
}

int FakeProcesses::polls() const {
    std::lock_guard lock(mutex_);
    return *polls_;
}

}  // namespace velto::platform::fake
