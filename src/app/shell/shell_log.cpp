/*
 * Passes the shell's messages to the core logger, under the Error or System category.
 */
#include "app/shell/shell_log.hpp"

#include "core/logging.hpp"

namespace velto::app::shell {

void log_error(std::string_view message) { core::Logger::log(core::LogCategory::Error, message); }

void log_system(std::string_view message) { core::Logger::log(core::LogCategory::System, message); }

}  // namespace velto::app::shell
