/*
 * Makes the text click available as a command of the mouse family. Each call gathers a new setup
 * from the platform and the language settings, then runs the click with the platform's mouse hands
 * and turns the result into JSON.
 */
#include "vision/ocr_click/commands.hpp"

#include "core/files.hpp"
#include "core/logging.hpp"
#include "dispatch/context.hpp"
#include "vision/ocr/commands.hpp"

namespace velto::vision::ocr_click {

namespace {

using dispatch::CommandContext;
using Answer = std::expected<nlohmann::ordered_json, core::AppError>;

}  // namespace

std::expected<TextClickSetup, core::AppError> text_click_setup(platform::Platform* platform, ocr::OcrSetup ocr) {
    // The folder lookup fails with a plain text, wrapped here so that callers see one error type.
    auto temp = core::files::user_temp_dir();
    if (!temp) return std::unexpected(core::AppError::input_init(temp.error()));
    return TextClickSetup{screenshots::screen_source(platform), std::move(ocr), *temp, area::own_window_areas(platform)};
}

void register_ocr_click_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Mouse);
    registry.add("execute_conditional_click",
                 [](CommandContext& ctx, const ConditionalClickParameters& parameters) -> Answer {
                     // Called on the spot: its early returns leave only this inner step, so a
                     // failed setup and a failed click both reach the log below before the error
                     // is returned.
                     auto done = [&]() -> std::expected<core::CommandResponse, core::AppError> {
                         auto setup = text_click_setup(&ctx.platform, ocr::setup_for(ctx));
                         if (!setup) return std::unexpected(std::move(setup.error()));
                         return execute_conditional_click(parameters, *setup, input::mouse::hands_of(&ctx.platform));
                     }();
                     if (!done) {
                         core::Logger::log(core::LogCategory::Error, done.error().to_string());
                         return std::unexpected(std::move(done.error()));
                     }
                     return done->to_json();
                 });
}

}  // namespace velto::vision::ocr_click
