#pragma once
// What a global hot-key press or release does. F9 pressed alone tells the page
// ("f9-pressed"); a combination bound to the editor's pointer-capture tool is reported to it
// ("shortcut-pressed" / "shortcut-released"); any other bound combination runs its targets.
// An "instant" target runs at the press; the others wait until the combination's keys are
// let go, watched by a background task every 50 ms at most 40 times, and are dropped when
// the keys are still held more than 2 s after the press. Keys this program's runs hold are
// not the user's and are not watched. Running a macro target starts the
// stored macro in the background, or asks it to stop when it is running already; the overlay
// target toggles the overlay on the UI thread.

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "core/managed_state.hpp"
#include "engine/program_run.hpp"
#include "platform/hotkeys.hpp"

namespace velto::desktop::shortcuts {

inline constexpr std::chrono::milliseconds kPendingPollInterval{50};
inline constexpr int kPendingPolls = 40;
inline constexpr std::chrono::milliseconds kPendingHoldLimit{2000};

// How the overlay target reaches the overlay window.
struct OverlayToggle {
    // Hands `job` to the UI thread; the error text when it cannot.
    std::function<std::expected<void, std::string>(std::function<void()> job)> post_to_ui;
    // On the UI thread: the overlay's visibility after the toggle, or why it could not toggle.
    std::function<std::expected<bool, std::string>()> toggle;
};

class HotKeyHandler {
public:
    // Holds references to the services, the manager and the hot keys: they outlive it.
    HotKeyHandler(engine::RunServices services, core::NativeShortcutManager& shortcuts, platform::HotKeys& hotkeys,
                  OverlayToggle overlay);
    // Waits for the watches and starts still under way: they use this handler.
    ~HotKeyHandler();
    HotKeyHandler(const HotKeyHandler&) = delete;
    HotKeyHandler& operator=(const HotKeyHandler&) = delete;

    // The listener's callback.
    void on_hot_key(const platform::HotKey& key, platform::HotKeyState state);
    // Runs one target now: never fails, logs instead.
    void execute_target(const core::ManagedShortcut& target);
    // One poll of the deferred targets: runs those whose keys are all up, drops those held too long.
    void check_and_execute_pending();
    // Whether a deferred-run watch is still polling (it ends at most 2 s after its press) or
    // a macro target is still being started.
    bool busy() const { return tasks_.load() > 0; }

private:
    void start_deferred_watch();

    engine::RunServices services_;
    core::NativeShortcutManager& shortcuts_;
    platform::HotKeys& hotkeys_;
    OverlayToggle overlay_;
    std::atomic<int> tasks_{0};
};

// Builds the handler and starts the listener with it; the handler lives as long as the
// process (the listener may call it at any time). Error: "Plugin init error: {}".
std::expected<void, std::string> start_hot_key_handler(engine::RunServices services, core::NativeShortcutManager& shortcuts,
                                                       platform::HotKeys& hotkeys, OverlayToggle overlay);
// Errors: "Failed to parse F9 shortcut: {}", "Failed to register F9 shortcut: {}".
std::expected<void, std::string> register_f9(platform::HotKeys& hotkeys);

}  // namespace velto::desktop::shortcuts
