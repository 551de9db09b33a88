/*
 * Holds the shortcut bindings, the executions waiting to run, the suspended flag and one pending
 * update. Bindings map a key to a list of targets, and each operation does its lookup and change
 * inside a single with call. Callers get copies, so what they hold does not follow later changes.
 * The pending update is a single slot behind its own mutex.
 */
#include "core/managed_state.hpp"

namespace velto::core {

// ordered_json keeps insertion order, so the order of these assignments is the member order in the
// output.
nlohmann::ordered_json ManagedShortcut::to_json() const {
    nlohmann::ordered_json j;
    j["shortcut"] = shortcut;
    j["file_path"] = file_path;
    j["file_name"] = file_name;
    j["enabled"] = enabled;
    j["execution_mode"] = execution_mode;
    j["target_kind"] = target_kind;
    return j;
}

void NativeShortcutManager::add_shortcut(const std::string& key, ManagedShortcut target) {
    targets.with([&](auto& map) {
        auto& list = map[key];
        // A file path appears at most once under a key. Adding a path again replaces its old
        // target and moves it to the end: [a, b] plus a new a gives [b, a].
        std::erase_if(list, [&](const ManagedShortcut& t) { return t.file_path == target.file_path; });
        list.push_back(std::move(target));
    });
}

std::vector<ManagedShortcut> NativeShortcutManager::find_by_shortcut(const std::string& key) const {
    return targets.with([&](const auto& map) {
        auto it = map.find(key);
        return it == map.end() ? std::vector<ManagedShortcut>{} : it->second;
    });
}

// TargetsRemain says only that the list is not empty, and is also the answer when no target had
// this path. Removing the last target drops the key, so no empty list stays behind.
NativeShortcutManager::Removal NativeShortcutManager::remove_target(const std::string& key, const std::string& file_path) {
    return targets.with([&](auto& map) {
        auto it = map.find(key);
        if (it == map.end()) return Removal::NoEntry;
        std::erase_if(it->second, [&](const ManagedShortcut& t) { return t.file_path == file_path; });
        if (!it->second.empty()) return Removal::TargetsRemain;
        map.erase(it);
        return Removal::EntryDeleted;
    });
}

bool NativeShortcutManager::remove_entry(const std::string& key) {
    return targets.with([&](auto& map) { return map.erase(key) != 0; });
}

std::vector<ManagedShortcut> NativeShortcutManager::list() const {
    return targets.with([](const auto& map) {
        std::vector<ManagedShortcut> all;
        // A file bound under two keys appears twice here.
        for (const auto& [key, list] : map) all.insert(all.end(), list.begin(), list.end());
        return all;
    });
}

std::vector<std::vector<ManagedShortcut>> NativeShortcutManager::entries() const {
    return targets.with([](const auto& map) {
        std::vector<std::vector<ManagedShortcut>> all;
        for (const auto& [key, list] : map) all.push_back(list);
        return all;
    });
}

bool NativeShortcutManager::is_suspended() const {
    return suspended.with([](bool s) { return s; });
}

void NativeShortcutManager::set_suspended(bool value) {
    suspended.with([&](bool& s) { s = value; });
}

void NativeShortcutManager::add_pending_execution(const std::string& key, std::vector<ManagedShortcut> list,
                                                  std::chrono::steady_clock::time_point now) {
    // A second call for the same key replaces the waiting targets and restarts their time; the
    // lists are not merged.
    pending.with([&](auto& map) { map[key] = Pending{std::move(list), now}; });
}

std::vector<ManagedShortcut> NativeShortcutManager::take_pending(
    const std::function<PendingCheck(const std::string& key, const Pending& entry)>& check) {
    return pending.with([&](auto& map) {
        std::vector<ManagedShortcut> run;
        for (auto it = map.begin(); it != map.end();) {
            // The check runs in the middle of the walk, so it should only decide. Wait keeps the
            // entry, Run collects its targets, and any other answer drops it without running.
            const PendingCheck decision = check(it->first, it->second);
            if (decision == PendingCheck::Wait) {
                ++it;
                continue;
            }
            if (decision == PendingCheck::Run) run.insert(run.end(), it->second.targets.begin(), it->second.targets.end());
            it = map.erase(it);
        }
        return run;
    });
}

void PendingUpdate::set(std::optional<nlohmann::json> update) {
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
}

bool PendingUpdate::has_pending() const {
    std::lock_guard lock(mutex_);
    return update_.has_value();
}

std::optional<nlohmann::json> PendingUpdate::take() {
    std::lock_guard lock(mutex_);
    // Reading and emptying the slot under one lock means that of two callers only one gets the
    // update.
    return std::exchange(update_, std::nullopt);
}

std::optional<nlohmann::json> PendingUpdate::peek() const {
    std::lock_guard lock(mutex_);
    return update_;
}

}  // namespace velto::core
