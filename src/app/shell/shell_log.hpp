#pragma once
// The shell's log lines go through the program's logger (console and log file).

#include <string_view>

namespace velto::app::shell {

void log_error(std::string_view message);
void log_system(std::string_view message);

}  // namespace velto::app::shell
