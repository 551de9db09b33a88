/*
 * Connects the process's hot keys to the shell in two steps. The prepare function stores the
 * shell, services and shortcut manager in one slot; the setup function later copies that slot,
 * starts the listener and hands the F9 registration to a detached thread. The slot is shared by
 * the whole process and guarded by prepared_mutex.
 */
#include "app/windows/global_shortcuts.hpp"

#include <memory>
#include <mutex>
#include <optional>

#include "app/shell/shell_log.hpp"
#include "app/windows/windows.hpp"
#include "core/managed_state.hpp"
#include "core/thread.hpp"
#include "desktop/shortcuts/handler.hpp"
#include "platform/platform.hpp"

namespace velto::app::windows {

namespace {

// The two pointers do not own what they point to; both objects have to outlive the handler.
struct Prepared {
    shell::Shell* shell;
    engine::RunServices services;
    core::NativeShortcutManager* shortcuts;
};

// One handler per process, like the listener it is given to.
std::mutex prepared_mutex;
// Allocated once and never deleted, so no destructor runs for it at exit. Callers must hold
// prepared_mutex.
std::optional<Prepared>& prepared() {
    static auto* slot = new std::optional<Prepared>();
    return *slot;
}

}  // namespace

void prepare_global_shortcut_handler(shell::Shell& shell, engine::RunServices services,
                                     core::NativeShortcutManager& shortcuts) {
    std::lock_guard lock(prepared_mutex);
    prepared().emplace(Prepared{&shell, std::move(services), &shortcuts});
}

std::expected<void, std::string> setup_global_shortcut_handler(shell::Shell& shell) {
    // Copied under the lock and used without it, so the mutex is not held while the listener
    // starts.
    const std::optional<Prepared> ready = [] {
        std::lock_guard lock(prepared_mutex);
        return prepared();
    }();
    // Services prepared for another shell are refused just like missing ones.
    if (!ready || ready->shell != &shell) {
        const std::string reason = "the hot-key handler was given no services";
        shell::log_error("Failed to initialize global shortcut plugin: " + reason);
        return std::unexpected("Plugin init error: " + reason);
    }
    platform::HotKeys* hotkeys = ready->services.platform ? ready->services.platform->hotkeys.get() : nullptr;
    if (hotkeys == nullptr) {
        const std::string reason = "global hot keys are not available on this platform";
        shell::log_error("Failed to initialize global shortcut plugin: " + reason);
        return std::unexpected("Plugin init error: " + reason);
    }
    desktop::shortcuts::OverlayToggle overlay;
    // The shell's function returns nothing, so success here means only that the job was handed
    // over, not that it has run.
    overlay.post_to_ui = [&shell](std::function<void()> job) -> std::expected<void, std::string> {
        shell.post_to_ui(std::move(job));
        return {};
    };
    overlay.toggle = [&shell] { return toggle_macro_overlay(shell); };
    if (auto started = desktop::shortcuts::start_hot_key_handler(ready->services, *ready->shortcuts, *hotkeys, overlay);
        !started)
        return started;
    // The thread outlives this call, so it captures the pointer by value and none of the locals.
    auto f9 = core::Thread::start({.name = "velto-hotkey-f9"}, [hotkeys] {
        if (auto registered = desktop::shortcuts::register_f9(*hotkeys); !registered)
            shell::log_error("Failed to setup global shortcut handler: " + registered.error());
    });
    if (!f9) return std::unexpected("Failed to register F9 shortcut: " + f9.error());
    f9->detach();
    return {};
}

}  // namespace velto::app::windows
