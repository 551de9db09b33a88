/*
 * Tracks running macro executions by id and lets another thread ask one of them to stop. A start
 * makes one flag shared by the registry entry, the caller and the returned guard; stop looks that
 * flag up, sets it and rings a process-wide bell on which sleeping runs wait. The registry's mutex
 * and the bell's mutex are never held together here, so their order cannot deadlock. Runs without
 * an entry are only counted, and a launch waits behind its own lock until it is taken.
 */
#include "core/executions.hpp"

#include <condition_variable>

namespace velto::core {

nlohmann::ordered_json ActiveExecutionInfo::to_json() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["executionId"] = execution_id;
    j["macroId"] = macro_id;
    j["macroName"] = macro_name;
    return j;
}

nlohmann::ordered_json DesktopMacroLaunch::to_json() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["macroId"] = macro_id;
    j["showOverlay"] = show_overlay;
    return j;
}

namespace {

// One bell for every waiting run: stops are rare, so waking all waiters to look at their
// own flag costs nothing, and the flag is set under the bell's lock so no wake-up is lost.
std::mutex& stop_bell_mutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& stop_bell() {
    static std::condition_variable cv;
    return cv;
}

}  // namespace

void request_stop(const CancelFlag& flag) {
    if (!flag) return;
    {
        std::lock_guard lock(stop_bell_mutex());
        flag->store(true, std::memory_order_seq_cst);
    }
    // Notified after the lock is released, so a woken waiter does not block at once on the mutex.
    stop_bell().notify_all();
}

bool wait_for_stop(const CancelFlag& flag, std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(stop_bell_mutex());
    // The predicate is tested before sleeping, so a flag set earlier returns true at once, even
    // when `until` has passed. The flag is dereferenced unchecked and must not be null here.
    return stop_bell().wait_until(lock, until, [&] { return flag->load(std::memory_order_acquire); });
}

ExecutionManager::Guard::Guard(Guard&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), id_(std::move(other.id_)), flag_(std::move(other.flag_)) {}

ExecutionManager::Guard& ExecutionManager::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        // The registration held so far must end first, or its entry would stay listed with no
        // guard left to remove it.
        finish();
        owner_ = std::exchange(other.owner_, nullptr);
        id_ = std::move(other.id_);
        flag_ = std::move(other.flag_);
    }
    return *this;
}

ExecutionManager::Guard::~Guard() { finish(); }

void ExecutionManager::Guard::finish() {
    if (owner_ == nullptr) return;
    owner_->finish_if_owned(id_, flag_);
    owner_ = nullptr;
}

ExecutionManager::Started ExecutionManager::start(std::string execution_id, std::string macro_id, std::string macro_name) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(mutex_);
        // The id is copied as the key because the guard below still needs it.
        entries_.insert_or_assign(execution_id, ExecutionControl{std::move(macro_id), std::move(macro_name), flag});
    }
    return Started{flag, Guard(this, std::move(execution_id), flag)};
}

void ExecutionManager::finish(std::string_view execution_id) {
    std::lock_guard lock(mutex_);
    entries_.erase(std::string(execution_id));
}

void ExecutionManager::finish_if_owned(const std::string& execution_id, const CancelFlag& flag) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(execution_id);
    // Comparing the flag pointers tells two starts apart. If "a" is started with flag F1 and again
    // with F2, the first guard finds F2 and leaves the entry alone.
    if (it != entries_.end() && it->second.cancel == flag) entries_.erase(it);
}

CancelFlag ExecutionManager::cancel_flag(std::string_view execution_id) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(std::string(execution_id));
    return it == entries_.end() ? nullptr : it->second.cancel;
}

bool ExecutionManager::stop(std::string_view execution_id) {
    // The flag is set outside the registry's lock.
    CancelFlag flag = cancel_flag(execution_id);
    if (!flag) return false;
    // The shared pointer keeps the flag alive even if the run ends and its entry goes after the
    // lookup.
    request_stop(flag);
    return true;
}

std::vector<ActiveExecutionInfo> ExecutionManager::list() const {
    std::lock_guard lock(mutex_);
    std::vector<ActiveExecutionInfo> out;
    out.reserve(entries_.size());
    for (const auto& [id, control] : entries_) out.push_back({id, control.macro_id, control.macro_name});
    return out;
}

ExecutionManager::RunScope& ExecutionManager::RunScope::operator=(RunScope&& other) noexcept {
    if (this != &other) {
        end();
        owner_ = std::exchange(other.owner_, nullptr);
    }
    return *this;
}

ExecutionManager::RunScope::~RunScope() { end(); }

void ExecutionManager::RunScope::end() {
    // A moved-from or already ended scope has no owner, so each counted run is subtracted once.
    if (owner_ == nullptr) return;
    std::lock_guard lock(owner_->mutex_);
    --owner_->counted_runs_;
    owner_ = nullptr;
}

ExecutionManager::RunScope ExecutionManager::count_run() {
    std::lock_guard lock(mutex_);
    ++counted_runs_;
    return RunScope(this);
}

std::size_t ExecutionManager::running_count() const {
    std::lock_guard lock(mutex_);
    return entries_.size() + counted_runs_;
}

bool PendingDesktopLaunch::has_pending() const {
    std::lock_guard lock(mutex_);
    return launch_.has_value();
}

std::optional<DesktopMacroLaunch> PendingDesktopLaunch::take() {
    std::lock_guard lock(mutex_);
    // The exchange leaves the optional empty; moving from it alone would keep has_value true.
    return std::exchange(launch_, std::nullopt);
}

}  // namespace velto::core
