#pragma once
// Managed objects of the desktop integration that start-up creates empty and registers;
// their behaviour belongs to the global-shortcut and updater commands.

#include <atomic>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto {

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

class NativeShortcutManager {
public:
    struct Target {
        std::string file_path;  // the macro id for macro targets
        std::string file_name;  // display name
        bool enabled = true;
        std::string execution_mode = "debounce";  // or "instant"
        std::string target_kind = "macro";        // or "overlay"
    };
    struct PendingTarget {
        Target target;
        std::chrono::steady_clock::time_point since;
    };

    // No shortcuts, no pending targets, not suspended.
    NativeShortcutManager() = default;
    NativeShortcutManager(const NativeShortcutManager&) = delete;
    NativeShortcutManager& operator=(const NativeShortcutManager&) = delete;

    // Shortcut text → its targets.
    Locked<std::unordered_map<std::string, std::vector<Target>>> targets;
    // Shortcut text → the targets waiting to run, with the moment they became pending.
    Locked<std::unordered_map<std::string, std::vector<PendingTarget>>> pending;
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

}  // namespace velto
