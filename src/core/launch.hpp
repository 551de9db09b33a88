#pragma once
// A macro launch asked for on a command line ("--run-macro <id>" from a desktop launcher),
// and the application handle kept for notification activations.

#include <optional>
#include <string>
#include <vector>

#include "core/executions.hpp"

namespace velto::core {
class App;

// The first "--run-macro" and the argument after it (white space trimmed) give the macro
// id; none when it is last or the id is blank. "--show-overlay" anywhere sets showOverlay.
// The program path is the first argument and takes part in the search like any other.
std::optional<DesktopMacroLaunch> parse_desktop_macro_launch(const std::vector<std::string>& args);

// Keeps the handle that notification activations reach the application through.
// The first call wins; later calls are ignored.
void register_activation_handle(App& app);
// The registered handle, or null before registration.
App* activation_app();

}  // namespace velto::core
