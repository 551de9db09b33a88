/*
 * Implements the shortcut commands as edits of two things that have to agree: the target table in
 * the context and the hot keys registered with the operating system. Commands that add or remove a
 * binding turn the text into a combination key first, then touch the table, the system or both.
 * Failing to take a hot key fails the command, while failing to give one back is logged and the
 * command still succeeds. Suspending and resuming leave the table's targets in place and change
 * the system side and the suspended flag.
 */
#include "desktop/shortcuts/commands.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "core/executions.hpp"
#include "core/logging.hpp"
#include "core/managed_state.hpp"
#include "desktop/shortcuts/shortcut_text.hpp"
#include "engine/by_id_runs.hpp"
#include "engine/program_run.hpp"
#include "platform/platform.hpp"
#include "storage/util.hpp"

namespace velto::desktop::shortcuts {

namespace {

using dispatch::CommandContext;
using Answer = std::expected<nlohmann::ordered_json, core::AppError>;

constexpr std::string_view kNoHotKeys = "global hot keys are not available on this platform";

// Wraps the message in the success response that the changing commands and the test run share; the
// queries answer with a plain array from as_json instead.
nlohmann::ordered_json response(std::string message) {
    return core::CommandResponse::make_success(core::ActionType::KeyCombination, std::move(message)).to_json();
}

nlohmann::ordered_json as_json(const std::vector<core::ManagedShortcut>& targets) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const core::ManagedShortcut& t : targets) list.push_back(t.to_json());
    return list;
}

// The platform may come without hot keys. Turning the null pointer into an error text gives
// callers one failure path for both a missing service and a refused key.
std::expected<void, std::string> register_with_system(platform::Platform& platform, const platform::HotKey& key) {
    if (!platform.hotkeys) return std::unexpected(std::string(kNoHotKeys));
    return platform.hotkeys->register_hot_key(key);
}

std::expected<void, std::string> unregister_with_system(platform::Platform& platform, const platform::HotKey& key) {
    if (!platform.hotkeys) return std::unexpected(std::string(kNoHotKeys));
    return platform.hotkeys->unregister_hot_key(key);
}

// Without a mode the target becomes "debounce", which the hot key handler defers until the keys
// are released, since it runs only "instant" targets on the press itself. Without a kind it
// becomes "macro". The values are passed by position, so their order must follow the struct.
core::ManagedShortcut make_target(const std::string& shortcut, const std::string& file_path, const std::string& file_name,
                                  const std::optional<std::string>& mode, const std::optional<std::string>& kind) {
    return core::ManagedShortcut{shortcut, file_path, file_name, true, mode.value_or("debounce"), kind.value_or("macro")};
}

// A text that gets its first target is parsed and registered; one that has targets already
// leaves the system alone.
std::expected<void, core::AppError> claim(CommandContext& ctx, const std::string& shortcut, const std::string& key,
                                          std::string_view parse_action, std::string_view register_action) {
    // Example: the first macro bound to a combination finds no targets and registers the hot key;
    // a second macro on the same combination returns here and is merely added to the table by the
    // caller.
    if (!ctx.shortcuts.find_by_shortcut(key).empty()) return {};
    auto hot_key = platform::parse_hot_key(shortcut);
    if (!hot_key)
        return std::unexpected(core::AppError::permission(
            std::string(parse_action), fmt::format("Failed to parse shortcut '{}': {}", shortcut, hot_key.error())));
    // A failure here leaves the table untouched, because callers add their target only after claim
    // succeeds. The two action names let the caller tell a bad text from a refused key.
    if (auto registered = register_with_system(ctx.platform, *hot_key); !registered)
        return std::unexpected(
            core::AppError::permission(std::string(register_action),
                                       fmt::format("Failed to register shortcut '{}': {}", shortcut, registered.error())));
    return {};
}

Answer register_native_shortcut(CommandContext& ctx, const std::string& shortcut, const std::string& file_path,
                                const std::string& file_name, const std::optional<std::string>& mode,
                                const std::optional<std::string>& kind) {
    const std::string key = combination_key(shortcut);
    if (auto claimed = claim(ctx, shortcut, key, "parse_shortcut", "register_shortcut"); !claimed)
        return std::unexpected(claimed.error());
    // Must come after claim: claim decides by whether the combination already has targets, so
    // adding first would make it skip the registration.
    ctx.shortcuts.add_shortcut(key, make_target(shortcut, file_path, file_name, mode, kind));
    core::Logger::log(core::LogCategory::System, fmt::format("Shortcut registered: {} -> {}", shortcut, file_path));
    return response(fmt::format("Native shortcut '{}' registered successfully", shortcut));
}

Answer add_shortcut_target(CommandContext& ctx, const std::string& shortcut, const std::string& file_path,
                           const std::string& file_name, const std::optional<std::string>& mode,
                           const std::optional<std::string>& kind) {
    // Neither parses the text nor asks the system, so this call alone does not make a new
    // combination fire; it relies on the hot key being registered already.
    ctx.shortcuts.add_shortcut(combination_key(shortcut), make_target(shortcut, file_path, file_name, mode, kind));
    core::Logger::log(core::LogCategory::System,
                      fmt::format("Shortcut target added without re-registering OS hotkey: {} -> {}", shortcut, file_path));
    return response(fmt::format("Shortcut target for '{}' added successfully", shortcut));
}

Answer unregister_native_shortcut(CommandContext& ctx, const std::string& shortcut) {
    // Drops the whole entry with every target of the combination, not a single target. The result
    // only selects the wording of the answer below; both outcomes are a success.
    const bool had_entry = ctx.shortcuts.remove_entry(combination_key(shortcut));
    // The system is asked even without an entry: a registration may have outlived its table entry.
    if (auto hot_key = platform::parse_hot_key(shortcut)) {
        // A platform without hot keys also ends up here: the error is logged and the command still
        // answers with success, as the bindings are gone either way.
        if (auto gone = unregister_with_system(ctx.platform, *hot_key); !gone)
            core::Logger::log(
                core::LogCategory::Error,
                fmt::format("Failed to unregister OS hotkey '{}' (bindings already dropped): {}", shortcut, gone.error()));
    } else {
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Failed to parse shortcut '{}' while unregistering (bindings already dropped): {}",
                                      shortcut, hot_key.error()));
    }
    if (!had_entry) return response(fmt::format("Shortcut '{}' was not registered", shortcut));
    return response(fmt::format("Native shortcut '{}' unregistered successfully", shortcut));
}

// An empty text counts as blank too, since the search finds no character outside the set and
// returns npos.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

Answer configure_overlay_shortcut(CommandContext& ctx, const std::optional<std::string>& shortcut,
                                  const std::optional<std::string>& previous) {
    // The old binding goes before the new one is claimed. If both name the same combination and
    // the overlay was its last target, the hot key is released here, and claim then finds no
    // targets and registers it again.
    if (previous && !previous->empty()) {
        const auto removal = ctx.shortcuts.remove_target(combination_key(*previous), std::string(kOverlayTarget));
        // The hot key is shared by all targets of the combination, so it is released only when the
        // removal reports that the entry itself was deleted. Otherwise the remaining targets still
        // need it.
        if (removal == core::NativeShortcutManager::Removal::EntryDeleted) {
            if (auto hot_key = platform::parse_hot_key(*previous)) {
                if (auto gone = unregister_with_system(ctx.platform, *hot_key); !gone)
                    core::Logger::log(
                        core::LogCategory::Error,
                        fmt::format("Failed to unregister the previous overlay hotkey '{}': {}", *previous, gone.error()));
            }
        }
    }
    // A missing or blank text means the overlay gets no new shortcut; the call then only removes
    // the previous one and still succeeds.
    if (shortcut && !blank(*shortcut)) {
        const std::string key = combination_key(*shortcut);
        if (auto claimed = claim(ctx, *shortcut, key, "parse_overlay_shortcut", "register_overlay_shortcut"); !claimed)
            return std::unexpected(claimed.error());
        // "instant" makes the handler act on the press, and "overlay" makes it toggle the overlay
        // instead of looking for a macro. The fixed path is what remove_target matches when the
        // shortcut is changed later.
        ctx.shortcuts.add_shortcut(
            key, core::ManagedShortcut{*shortcut, std::string(kOverlayTarget), "Velto overlay", true, "instant", "overlay"});
        core::Logger::log(core::LogCategory::System, fmt::format("Overlay shortcut registered: {}", *shortcut));
    }
    return response("Overlay shortcut updated");
}

Answer find_shortcut_owners(CommandContext& ctx, const std::string& shortcut) {
    return as_json(ctx.shortcuts.find_by_shortcut(combination_key(shortcut)));
}

// The first target runs as the stored macro it names, registered while it runs (so it can be
// stopped, and an update waits for it) and recorded as a shortcut run; the call answers when
// the run has ended.
Answer test_native_shortcut(CommandContext& ctx, const std::string& shortcut) {
    // The vector is a local copy, so the reference to its first element stays valid through the
    // run even if the table changes meanwhile.
    const auto targets = ctx.shortcuts.find_by_shortcut(combination_key(shortcut));
    if (targets.empty())
        return std::unexpected(
            core::AppError::permission("test_shortcut", fmt::format("Shortcut '{}' not found", shortcut)));
    const core::ManagedShortcut& target = targets.front();
    const std::string execution_id = storage::new_uuid_v4();
    // file_path serves as the macro id, both for this registration and for the lookup of the
    // stored macro.
    auto registration = ctx.executions.start(execution_id, target.file_path, target.file_name);
    auto ran = engine::execute_macro_by_id(engine::run_services(ctx), target.file_path, execution_id);
    // Finished before the result is looked at, so a failed run ends its registration just as a
    // successful one does.
    registration.guard.finish();
    if (!ran) return std::unexpected(core::AppError::permission("test_shortcut", ran.error().message));
    return response(fmt::format("Test shortcut '{}' executed successfully", shortcut));
}

Answer list_native_shortcuts(CommandContext& ctx) { return as_json(ctx.shortcuts.list()); }

std::expected<void, core::AppError> suspend_native_shortcuts(CommandContext& ctx) {
    // Set before the hot keys are released, so that a shortcut press arriving in between is
    // already ignored by the handler.
    ctx.shortcuts.set_suspended(true);
    // A missing hot key service takes the same path as a failed release: it is logged and the
    // command succeeds, because the flag alone already keeps targets from running.
    auto gone = ctx.platform.hotkeys ? ctx.platform.hotkeys->unregister_all()
                                     : std::expected<void, std::string>(std::unexpected(std::string(kNoHotKeys)));
    if (!gone)
        core::Logger::log(core::LogCategory::Error,
                          fmt::format("Failed to unregister all shortcuts while suspending: {}", gone.error()));
    return {};
}

std::expected<void, core::AppError> resume_native_shortcuts(CommandContext& ctx) {
    // Each group holds the targets of one combination, so the text of its first target is enough
    // to register the hot key once. A text that does not parse is skipped, and a refused key is
    // logged without holding back the rest.
    for (const auto& targets : ctx.shortcuts.entries()) {
        // front() on an empty vector is undefined behaviour, so this check must stay ahead of it.
        if (targets.empty()) continue;
        const std::string& text = targets.front().shortcut;
        auto hot_key = platform::parse_hot_key(text);
        if (!hot_key) continue;
        if (auto registered = register_with_system(ctx.platform, *hot_key); !registered)
            core::Logger::log(core::LogCategory::Error,
                              fmt::format("Failed to re-register shortcut '{}' on resume: {}", text, registered.error()));
    }
    // F9 is registered apart from the table, so the loop above does not bring it back after
    // unregister_all has dropped it.
    if (auto registered = register_with_system(ctx.platform, platform::parse_hot_key("F9").value()); !registered)
        core::Logger::log(core::LogCategory::Error, fmt::format("Failed to register the F9 hotkey: {}", registered.error()));
    // Cleared last, so table shortcuts pressed while the keys are still being registered do
    // nothing.
    ctx.shortcuts.set_suspended(false);
    return {};
}

}  // namespace

// The strings are the names callers dispatch by, so renaming one breaks its callers even though
// the code still compiles.
void register_shortcut_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::NativeShortcuts);
    registry.add("register_native_shortcut", register_native_shortcut);
    registry.add("add_shortcut_target", add_shortcut_target);
    registry.add("unregister_native_shortcut", unregister_native_shortcut);
    registry.add("configure_overlay_shortcut", configure_overlay_shortcut);
    registry.add("find_shortcut_owners", find_shortcut_owners);
    registry.add("test_native_shortcut", test_native_shortcut);
    registry.add("list_native_shortcuts", list_native_shortcuts);
    registry.add("suspend_native_shortcuts", suspend_native_shortcuts);
    registry.add("resume_native_shortcuts", resume_native_shortcuts);
}

}  // namespace velto::desktop::shortcuts
