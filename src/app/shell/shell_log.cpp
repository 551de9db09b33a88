#include "app/shell/shell_log.hpp"

#include "core/logging.hpp"

namespace velto::app {

void log_error(std::string_view message) { Logger::log(LogCategory::Error, message); }

void log_system(std::string_view message) { Logger::log(LogCategory::System, message); }

}  // namespace velto::app
