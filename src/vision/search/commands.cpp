/*
 * Registers the command that looks for an image on the screen and clicks it, taking the screen and
 * the pointer from the context's platform at each call.
 */
#include "vision/search/commands.hpp"

#include "core/logging.hpp"
#include "input/mouse/hands.hpp"
#include "platform/platform.hpp"
#include "vision/search/image_search.hpp"

namespace velto::vision::search {

namespace {

using dispatch::CommandContext;
using Answer = std::expected<nlohmann::ordered_json, core::AppError>;

}  // namespace

void register_search_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::ImageRecognition);
    registry.add("execute_image_recognition_click",
                 [](CommandContext& ctx, const ImageRecognitionParameters& parameters) -> Answer {
                     // Failing to get the debug folder does not stop the click: an empty path is
                     // passed on, and it matters only to the copy saved after the click.
                     auto debug_dir = default_debug_dir();
                     auto done = execute_image_recognition_click(parameters, desktop_screen(&ctx.platform),
                                                                 input::mouse::hands_of(&ctx.platform),
                                                                 debug_dir ? *debug_dir : std::filesystem::path());
                     if (!done) {
                         // Logged first, because the next line moves the error out.
                         core::Logger::log(core::LogCategory::Error, done.error().to_string());
                         return std::unexpected(std::move(done.error()));
                     }
                     return done->to_json();
                 });
}

}  // namespace velto::vision::search
