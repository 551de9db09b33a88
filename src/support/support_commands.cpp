/*
 * Registers the Support family's commands, which log page errors, return the end of the log, open
 * the logs folder and compose a diagnostic report. The handlers collect their inputs from the
 * context, the logging module and the callbacks in SupportShellFacts, and leave reading and
 * formatting to the support helpers. On success, read_logs and get_diagnostic_report mask the home
 * folder as their last step, when the text is complete, so the path is replaced wherever it occurs
 * in it.
 */
#include "support/support_commands.hpp"

#include <algorithm>

#include "core/app.hpp"
#include "core/files.hpp"
#include "core/log_text.hpp"
#include "core/logging.hpp"
#include "core/version.hpp"
#include "platform/platform.hpp"
#include "support/support.hpp"

namespace velto::support {

using dispatch::CommandContext;

namespace {

#ifdef NDEBUG
// Follows NDEBUG, the macro that also disables assert, so a build without it reports "debug".
constexpr const char* kProfile = "release";
#else
constexpr const char* kProfile = "debug";
#endif

// Gives nothing when there is no screens service, the monitor query fails or no monitor is marked
// primary; display_text then prints "unknown".
std::optional<support::DisplayFacts> primary_display(CommandContext& ctx, const SupportShellFacts& facts) {
    if (!ctx.platform.screens) return std::nullopt;
    auto monitors = ctx.platform.screens->monitors();
    if (!monitors) return std::nullopt;
    auto primary =
        std::find_if(monitors->begin(), monitors->end(), [](const platform::ScreenMonitor& m) { return m.primary; });
    if (primary == monitors->end()) return std::nullopt;
    support::DisplayFacts display{primary->width, primary->height, 1.0};
    // The callback is optional and may itself return nothing; in both cases the scale stays 1.0
    // and is shown as 100%.
    if (facts.display_scale) display.scale = facts.display_scale(ctx.app).value_or(1.0);
    return display;
}

}  // namespace

void register_support_commands(dispatch::CommandSet& commands, SupportShellFacts facts) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Support);

    registry.add("log_frontend_error",
                 [](CommandContext&, const std::optional<std::string>& context, const std::string& message) {
                     core::Logger::log(core::LogCategory::Error, support::frontend_error_line(context, message));
                 });

    registry.add("read_logs", [](CommandContext&) -> std::expected<std::string, std::string> {
        auto folder = core::logging::log_directory();
        if (!folder) return std::string();
        auto tail = support::read_file_tail(*folder / core::logging::kLogFileName, support::kReadLogsLines);
        if (!tail) return std::unexpected(std::move(tail.error()));
        // The result has two layers: the outer error is handled above, and an empty inner optional
        // means the log file does not exist, which reads as empty text.
        if (!*tail) return std::string();
        return support::redact_user_paths(core::logging::escape_control_characters(**tail), support::user_profile_path());
    });

    registry.add("open_logs_folder", [](CommandContext& ctx) -> std::expected<void, std::string> {
        std::filesystem::path folder;
        if (auto logs = core::logging::log_directory()) {
            folder = *logs;
        } else {
            auto data = ctx.app.app_data_dir();
            if (!data) return std::unexpected("Failed to locate the data folder: " + data.error());
            folder = *data / "logs";
        }
        // Comes before the launch because a file manager cannot show a folder that does not exist
        // yet, as on a run that has logged nothing.
        if (auto made = core::files::ensure_private_dir(folder); !made)
            return std::unexpected("Failed to create " + folder.string() + ": " + made.error().message());
        if (auto opened = support::open_with_default_handler(folder); !opened) {
            core::Logger::log(core::LogCategory::Error, "Failed to open the logs folder: " + opened.error());
            return std::unexpected("Failed to open the folder: " + opened.error());
        }
        return {};
    });

    // The facts are moved into this handler, so a registration placed after it could no longer use
    // them.
    registry.add("get_diagnostic_report",
                 [facts = std::move(facts)](CommandContext& ctx) -> std::expected<std::string, std::string> {
                     auto data = ctx.app.app_data_dir();
                     if (!data) return std::unexpected("Failed to locate the data folder: " + data.error());
                     std::optional<std::string> engine;
                     // Stays empty when no callback was supplied, and value_or below then gives
                     // "unknown".
                     if (facts.web_engine_version) engine = facts.web_engine_version();
                     // The initialisers follow the member order of ReportFacts. Its members are
                     // all strings, so two swapped entries would still compile and end up under
                     // the wrong labels.
                     support::ReportFacts report{
                         std::string(core::kVersion),
                         kProfile,
                         support::system_text(),
                         engine.value_or("unknown"),
                         support::display_text(primary_display(ctx, facts)),
                         data->string(),
                         support::database_size_text(*data / "velto.db"),
                         support::report_log_lines(core::logging::log_directory()),
                     };
                     return support::redact_user_paths(support::diagnostic_report(report), support::user_profile_path());
                 });
}

}  // namespace velto::support
