/*
 * Registers the support family's handlers as lambdas with typed parameters and results, not raw
 * JSON. One writes a page error to the log as a single line; the other returns the end of the log
 * file with the home folder masked.
 */
#include "commands/support_commands.hpp"

#include "commands/support.hpp"
#include "core/logging.hpp"

namespace velto::commands {

using dispatch::CommandContext;

void register_support_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Support);

    registry.add("log_frontend_error",
                 [](CommandContext&, const std::optional<std::string>& context, const std::string& message) {
                     Logger::log(LogCategory::Error, support::frontend_error_line(context, message));
                 });

    registry.add("read_logs", [](CommandContext&) -> std::expected<std::string, std::string> {
        auto folder = logging::log_directory();
        // No folder or no file means an empty text; an error is returned when reading fails.
        if (!folder) return std::string();
        auto tail = support::read_file_tail(*folder / logging::kLogFileName, support::kReadLogsLines);
        if (!tail) return std::unexpected(std::move(tail.error()));
        if (!*tail) return std::string();
        return support::redact_user_paths(std::move(**tail), support::user_profile_path());
    });
}

}  // namespace velto::commands
