/*
 * Connects the text-recognition functions to the command registry. Each handler builds its setup,
 * calls one function of the module, and turns the result into JSON or hands the error on. The
 * setup is looked up again on every call, so a language downloaded by one command is seen by the
 * next. Only extraction reads the time limit from the settings; listing and downloading use the
 * plain setup.
 */
#include "vision/ocr/commands.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "core/app.hpp"
#include "core/files.hpp"
#include "core/logging.hpp"
#include "dispatch/context.hpp"
#include "storage/settings.hpp"
#include "vision/ocr/download.hpp"
#include "vision/ocr/ocr.hpp"

namespace velto::vision::ocr {

namespace {

using dispatch::CommandContext;
using Answer = std::expected<nlohmann::ordered_json, core::AppError>;

// The address and the certificate authority from the settings; a setting that cannot be
// read leaves its default.
DownloadOptions download_options(CommandContext& ctx) {
    DownloadOptions options;
    // The read must succeed, the setting must exist and it must not be empty: an empty base would
    // give an address that starts with a slash.
    if (auto base = storage::settings::get_setting(ctx.database, kBaseUrlSetting); base && *base && !(*base)->empty()) {
        options.base_url = **base;
    }
    // An empty value may pass here, since it already means the system's authorities.
    if (auto ca = storage::settings::get_setting(ctx.database, kCaFileSetting); ca && *ca) options.ca_file = **ca;
    return options;
}

}  // namespace

OcrSetup setup_for(const core::App& app) {
    auto data = app.app_data_dir();
    // Without an application-data folder the download folder stays empty: system languages still
    // work, but a download is refused.
    return find_setup(data ? *data / "tessdata" : std::filesystem::path());
}

std::chrono::milliseconds time_limit_setting(storage::AppDatabase& database) {
    auto value = storage::settings::get_setting(database, kTimeLimitSetting);
    if (!value || !*value) return kDefaultTimeLimit;
    const std::string& text = **value;
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // The end pointer must reach the end of the text, so "10s" is refused. Writing !(seconds > 0)
    // also refuses NaN, for which every comparison is false.
    if (text.empty() || end != text.c_str() + text.size() || !(seconds > 0) || seconds > 86'400) {
        core::Logger::log(core::LogCategory::Error, fmt::format("Setting {} is not a number of seconds: '{}'; {} s is used",
                                                                kTimeLimitSetting, text, kDefaultTimeLimit.count() / 1000));
        return kDefaultTimeLimit;
    }
    // At most 86,400,000, so the cast cannot overflow; "1.5" gives 1500 ms.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

OcrSetup setup_for(CommandContext& ctx) {
    OcrSetup setup = setup_for(ctx.app);
    setup.time_limit = time_limit_setting(ctx.database);
    return setup;
}

void register_ocr_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Ocr);
    registry.add("extract_text_from_image", [](CommandContext& ctx, const OcrParameters& parameters) -> Answer {
        auto temp = core::files::user_temp_dir();
        if (!temp) return std::unexpected(core::with_context("Failed to save temporary image file", temp.error()));
        auto result = extract_text_from_image(parameters, setup_for(ctx), *temp);
        if (!result) return std::unexpected(std::move(result.error()));
        return result->to_json();
    });
    registry.add("get_available_languages", [](CommandContext& ctx) -> Answer {
        auto list = get_available_languages(setup_for(ctx.app));
        if (!list) return std::unexpected(std::move(list.error()));
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const LanguageInfo& info : *list) out.push_back(info.to_json());
        return out;
    });
    registry.add("download_language_model", [](CommandContext& ctx, const std::string& code) -> Answer {
        auto done = download_language_model(code, setup_for(ctx.app), download_options(ctx));
        if (!done) return std::unexpected(std::move(done.error()));
        return done->to_json();
    });
}

}  // namespace velto::vision::ocr
