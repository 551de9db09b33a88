#include "shell/shell_log.hpp"

#include <cstdio>
#include <string>

namespace velto::shell {

void log_error(std::string_view message) {
    std::fprintf(stdout, "[ERROR] %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stdout);
}

void log_system(std::string_view message) {
    std::fprintf(stdout, "[SYSTEM] %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stdout);
}

}  // namespace velto::shell
