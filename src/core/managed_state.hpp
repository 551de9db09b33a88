#pragma once
// Managed objects of the desktop integration that start-up creates empty and registers;
// their behaviour belongs to the global-shortcut and updater commands.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto::core {

// A value behind its own mutex, reached only through with().
template <class T>
class Locked {
public:
    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }
    template <class F>
    decltype(auto) with(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

// One target of a global shortcut: what runs when its combination is pressed.
struct ManagedShortcut {
    std::string shortcut;   // the text it was registered under, exactly as sent
    std::string file_path;  // the macro id for a macro target
    std::string file_name;  // display name
    bool enabled = true;
    std::string execution_mode = "debounce";  // or "instant"
    std::string target_kind = "macro";        // or "overlay"

    // {"shortcut", "file_path", "file_name", "enabled", "execution_mode", "target_kind"} in this order.
    nlohmann::ordered_json to_json() const;
    bool operator==(const ManagedShortcut&) const = default;
};

// The table of global shortcuts, the targets waiting for their keys to be let go, and the
// suspended flag, each behind its own mutex; no operation holds one while it takes another.
// Entries are keyed by the caller's lookup key (the combination in one normal form), so texts
// that name the same combination share one entry.
class NativeShortcutManager {
public:
    struct Pending {
        std::vector<ManagedShortcut> targets;
        std::chrono::steady_clock::time_point since;
    };
    enum class Removal : std::uint8_t { NoEntry, TargetsRemain, EntryDeleted };
    // What a poll makes of one pending entry, given its key.
    enum class PendingCheck : std::uint8_t { Run, Wait, Drop };

    // No shortcuts, no pending targets, not suspended.
    NativeShortcutManager() = default;
    NativeShortcutManager(const NativeShortcutManager&) = delete;
    NativeShortcutManager& operator=(const NativeShortcutManager&) = delete;

    // Creates the entry if missing, drops its targets with the same file_path, appends this
    // one (a target added again moves to the end).
    void add_shortcut(const std::string& key, ManagedShortcut target);
    // A copy of the entry's targets in order; empty when there is no entry.
    std::vector<ManagedShortcut> find_by_shortcut(const std::string& key) const;
    // Drops the entry's targets with this file_path; the entry goes with its last target.
    Removal remove_target(const std::string& key, const std::string& file_path);
    // Drops the entry with all its targets; false when there was none.
    bool remove_entry(const std::string& key);
    // Every entry's targets, entry by entry.
    std::vector<ManagedShortcut> list() const;
    // One target list per entry, entry by entry.
    std::vector<std::vector<ManagedShortcut>> entries() const;

    bool is_suspended() const;
    void set_suspended(bool suspended);

    // Stores the targets with `now`, in place of an earlier entry of the same key.
    void add_pending_execution(const std::string& key, std::vector<ManagedShortcut> targets,
                               std::chrono::steady_clock::time_point now);
    // One poll, under the pending lock throughout: `check` decides each entry; Run and Drop
    // remove it. Answers the targets of the Run entries, entry by entry.
    std::vector<ManagedShortcut> take_pending(
        const std::function<PendingCheck(const std::string& key, const Pending& entry)>& check);

    // Combination key → its targets.
    Locked<std::unordered_map<std::string, std::vector<ManagedShortcut>>> targets;
    // Combination key → the targets waiting to run, with the moment they were deferred.
    Locked<std::unordered_map<std::string, Pending>> pending;
    // While set, hot-key presses are ignored.
    Locked<bool> suspended;
};

// The update found by the last check, for the install command to take.
class PendingUpdate {
public:
    PendingUpdate() = default;
    PendingUpdate(const PendingUpdate&) = delete;
    PendingUpdate& operator=(const PendingUpdate&) = delete;

    // Replaces what is held (none clears it).
    void set(std::optional<nlohmann::json> update);
    bool has_pending() const;
    std::optional<nlohmann::json> take();
    std::optional<nlohmann::json> peek() const;

private:
    mutable std::mutex mutex_;
    std::optional<nlohmann::json> update_;
};

}  // namespace velto::core
