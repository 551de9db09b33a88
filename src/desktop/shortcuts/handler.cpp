/*
 * Turns hot key events into actions: an event for the interface, an overlay toggle, or the start
 * or stop of a macro. on_hot_key looks up the targets of the combination, runs the instant ones at
 * once and parks the others as pending. A background watch then polls until the keys are released
 * and passes the parked targets to the same execute_target. Background tasks use the handler
 * through this, so each is counted in tasks_ and the destructor waits for the count to reach zero.
 */
#include "desktop/shortcuts/handler.hpp"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/executions.hpp"
#include "core/logging.hpp"
#include "core/runtime.hpp"
#include "desktop/shortcuts/commands.hpp"
#include "desktop/shortcuts/shortcut_text.hpp"
#include "engine/by_id_runs.hpp"
#include "input/keyboard/held_keys.hpp"
#include "platform/held_input.hpp"
#include "platform/platform.hpp"

namespace velto::desktop::shortcuts {

namespace {
// Counts the task down in its destructor, so the count also drops when the task leaves early or by
// an exception; a missed decrement would make ~HotKeyHandler wait forever.
struct TaskDone {
    std::atomic<int>& tasks;
    ~TaskDone() { tasks.fetch_sub(1); }
};
}  // namespace

// The table and the hot key service are kept by reference and must outlive the handler.
HotKeyHandler::HotKeyHandler(engine::RunServices services, core::NativeShortcutManager& shortcuts,
                             platform::HotKeys& hotkeys, OverlayToggle overlay)
    : services_(std::move(services)), shortcuts_(shortcuts), hotkeys_(hotkeys), overlay_(std::move(overlay)) {}

void HotKeyHandler::on_hot_key(const platform::HotKey& key, platform::HotKeyState state) {
    const std::string raw = platform::render_hot_key(key);
    const std::string text = normalize_shortcut_format(raw);
    const bool pressed = state == platform::HotKeyState::Pressed;
    // Checked ahead of the suspended flag and the table, so an F9 press that arrives is reported
    // even while shortcuts are suspended.
    if (text == "F9" && pressed) {
        (void)services_.app.emit("f9-pressed", nullptr);
        return;
    }
    if (shortcuts_.is_suspended()) return;
    const std::vector<core::ManagedShortcut> targets = shortcuts_.find_by_shortcut(text);
    if (pressed)
        core::Logger::log(core::LogCategory::System,
                          fmt::format("Global shortcut pressed: '{}' (raw '{}'), {} target(s)", text, raw, targets.size()));
    // A position capture target claims the whole combination: it gets both press and release as
    // events, and the return keeps every other target of that combination from running.
    for (const core::ManagedShortcut& t : targets) {
        if (t.file_path != kPositionCaptureTarget) continue;
        nlohmann::ordered_json payload;
        payload["shortcut"] = text;
        (void)services_.app.emit(pressed ? "shortcut-pressed" : "shortcut-released", payload);
        return;
    }
    // From here on only the press counts; the release of deferred targets is found by polling, not
    // by this event.
    if (!pressed) return;
    std::vector<core::ManagedShortcut> deferred;
    for (const core::ManagedShortcut& t : targets) {
        if (t.execution_mode == "instant") execute_target(t);
        else deferred.push_back(t);
    }
    if (deferred.empty()) return;
    // Stored before the watch starts, so its polls can find the entry.
    shortcuts_.add_pending_execution(text, std::move(deferred), std::chrono::steady_clock::now());
    start_deferred_watch();
}

void HotKeyHandler::start_deferred_watch() {
    // Counted before the task is spawned; counting inside it would let the destructor see zero
    // while a task is about to start.
    tasks_.fetch_add(1);
    core::runtime::spawn_tracked([this] {
        TaskDone done{tasks_};
        // Runs its full number of polls even if the entry is settled early, and each poll checks
        // all pending entries, not just the one that started this watch.
        for (int poll = 0; poll < kPendingPolls; ++poll) {
            std::this_thread::sleep_for(kPendingPollInterval);
            check_and_execute_pending();
        }
    });
}

void HotKeyHandler::check_and_execute_pending() {
    const auto now = std::chrono::steady_clock::now();
    const std::vector<platform::KeySym> ours =
        services_.platform != nullptr ? services_.platform->held_input->held().keys : std::vector<platform::KeySym>{};
    const auto ready =
        shortcuts_.take_pending([&](const std::string& text, const core::NativeShortcutManager::Pending& entry) {
            // Release is tested before age, so an entry whose keys are up still runs even when it
            // is past the limit. One still held is dropped only once its age exceeds
            // kPendingHoldLimit.
            if (!input::keyboard::any_watched_key_held(hotkeys_, text, ours))
                return core::NativeShortcutManager::PendingCheck::Run;
            return now - entry.since > kPendingHoldLimit ? core::NativeShortcutManager::PendingCheck::Drop
                                                         : core::NativeShortcutManager::PendingCheck::Wait;
        });
    // Runs the targets after take_pending has returned, not inside its callback.
    for (const core::ManagedShortcut& target : ready) execute_target(target);
}

void HotKeyHandler::execute_target(const core::ManagedShortcut& target) {
    if (target.target_kind == "overlay") {
        core::Logger::log(core::LogCategory::System,
                          fmt::format("Overlay shortcut '{}' queued on the main thread", target.shortcut));
        // The closure runs later on the main thread, so it carries its own copies of the toggle
        // function and the text and refers to neither the handler nor the target.
        auto posted = overlay_.post_to_ui ? overlay_.post_to_ui([toggle = overlay_.toggle, shortcut = target.shortcut] {
            auto visible =
                toggle ? toggle()
                       : std::expected<bool, std::string>(std::unexpected(std::string("the overlay is not available")));
            if (visible)
                core::Logger::log(core::LogCategory::System,
                                  fmt::format("Overlay shortcut '{}' toggled, overlay visible: {}", shortcut, *visible));
            else
                core::Logger::log(
                    core::LogCategory::Error,
                    fmt::format("Overlay shortcut '{}' failed to toggle the overlay: {}", shortcut, visible.error()));
        })
                                          : std::expected<void, std::string>(
                                                std::unexpected(std::string("no main thread to post to")));
        if (!posted)
            core::Logger::log(core::LogCategory::Error,
                              fmt::format("Overlay shortcut could not be queued on the main thread: {}", posted.error()));
        return;
    }
    // A press while the macro is running asks that run to stop and starts nothing, so the same
    // shortcut works as start and stop.
    for (const core::ActiveExecutionInfo& running : services_.executions.list()) {
        if (running.macro_id != target.file_path) continue;
        // The run may have ended since the list was taken, which can leave no flag to set.
        if (core::CancelFlag flag = services_.executions.cancel_flag(running.execution_id)) core::request_stop(flag);
        core::Logger::log(
            core::LogCategory::System,
            fmt::format("Shortcut '{}' pressed while '{}' is running: stop requested", target.shortcut, running.macro_name));
        return;
    }
    tasks_.fetch_add(1);
    // The id is copied because target belongs to the caller's vector, which may be gone when the
    // task runs.
    core::runtime::spawn_tracked([this, macro_id = target.file_path] {
        TaskDone done{tasks_};
        const engine::RunServices& services = services_;
        if (auto started = engine::execute_macro_by_id_async(services, macro_id); !started)
            core::Logger::log(core::LogCategory::Error,
                              fmt::format("Failed to execute shortcut target: {}", started.error().message));
    });
}

HotKeyHandler::~HotKeyHandler() {
    while (tasks_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::expected<void, std::string> start_hot_key_handler(engine::RunServices services, core::NativeShortcutManager& shortcuts,
                                                       platform::HotKeys& hotkeys, OverlayToggle overlay) {
    // Owned by the listener's callback: it lives while the listener may call it (in the
    // program, until the process ends).
    auto handler = std::make_shared<HotKeyHandler>(std::move(services), shortcuts, hotkeys, std::move(overlay));
    // The callback's copy of the shared pointer keeps the handler alive after this function
    // returns.
    auto started = hotkeys.start(
        [handler](const platform::HotKey& key, platform::HotKeyState state) { handler->on_hot_key(key, state); });
    if (!started) {
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Failed to initialize global shortcut plugin: {}", started.error()));
        return std::unexpected(fmt::format("Plugin init error: {}", started.error()));
    }
    return {};
}

// F9 has no entry in the shortcut table, so it needs this registration of its own; on_hot_key
// answers it with an event.
std::expected<void, std::string> register_f9(platform::HotKeys& hotkeys) {
    auto f9 = platform::parse_hot_key("F9");
    if (!f9) return std::unexpected(fmt::format("Failed to parse F9 shortcut: {}", f9.error()));
    if (auto registered = hotkeys.register_hot_key(*f9); !registered)
        return std::unexpected(fmt::format("Failed to register F9 shortcut: {}", registered.error()));
    return {};
}

}  // namespace velto::desktop::shortcuts
