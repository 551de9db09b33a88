#include "vision/ocr/commands.hpp"

#include "core/app.hpp"
#include "core/files.hpp"
#include "core/logging.hpp"
#include "dispatch/context.hpp"
#include "vision/ocr/ocr.hpp"

namespace velto::vision::ocr {

namespace {

using dispatch::CommandContext;
using Answer = std::expected<nlohmann::ordered_json, AppError>;

}  // namespace

OcrSetup setup_for(const App& app) {
    auto data = app.app_data_dir();
    return find_setup(data ? *data / "tessdata" : std::filesystem::path());
}

void register_ocr_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Ocr);
    registry.add("extract_text_from_image", [](CommandContext& ctx, const OcrParameters& parameters) -> Answer {
        auto temp = files::user_temp_dir();
        if (!temp) return std::unexpected(with_context("Failed to save temporary image file", temp.error()));
        auto result = extract_text_from_image(parameters, setup_for(ctx.app), *temp);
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
}

}  // namespace velto::vision::ocr
