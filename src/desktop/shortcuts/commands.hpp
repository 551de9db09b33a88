#pragma once
// The global-shortcut commands over the table of the context's NativeShortcutManager and the
// platform's hot keys: register_native_shortcut, add_shortcut_target,
// unregister_native_shortcut, configure_overlay_shortcut, find_shortcut_owners,
// test_native_shortcut, list_native_shortcuts, suspend_native_shortcuts and
// resume_native_shortcuts. They fail with the System / Permission application error.
//
// The table keys each target by its combination (combination_key), so every text of one
// combination finds, replaces and removes the same targets, and the hot key is registered
// once however many targets it has; each target keeps the text it was sent with.

#include <string_view>

#include "dispatch/registry.hpp"

namespace velto::desktop::shortcuts {

inline constexpr std::string_view kOverlayTarget = "__velto_overlay__";
inline constexpr std::string_view kPositionCaptureTarget = "mouse-position-capture";

void register_shortcut_commands(dispatch::CommandSet& commands);

}  // namespace velto::desktop::shortcuts
