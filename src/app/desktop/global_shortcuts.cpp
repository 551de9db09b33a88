#include "desktop/global_shortcuts.hpp"

#include "shell/shell_log.hpp"

namespace velto::shell {

std::expected<void, std::string> setup_global_shortcut_handler(Shell&) {
    // The hot-key listener of the platform layer does not exist yet: fail cleanly so start-up
    // reports it and goes on.
    const std::string reason = "the global hot-key listener is not available yet";
    log_error("Failed to initialize global shortcut plugin: " + reason);
    return std::unexpected("Plugin init error: " + reason);
}

}  // namespace velto::shell
