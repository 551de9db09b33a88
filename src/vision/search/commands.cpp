#include "vision/search/commands.hpp"

#include "core/logging.hpp"
#include "input/mouse/hands.hpp"
#include "platform/platform.hpp"
#include "vision/search/image_search.hpp"

namespace velto::vision::search {

namespace {

using dispatch::CommandContext;
using Answer = std::expected<nlohmann::ordered_json, AppError>;

// The monitors come from the whole desktop until the monitor list of the screen
// configuration is handed in here.
Screen screen_of(platform::Platform& platform) {
    Screen screen;
    screen.capture = platform.screen_capture.get();
    if (screen.capture != nullptr) screen.monitors = platform::desktop_as_one_monitor(*screen.capture);
    return screen;
}

}  // namespace

void register_search_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::ImageRecognition);
    registry.add("execute_image_recognition_click",
                 [](CommandContext& ctx, const ImageRecognitionParameters& parameters) -> Answer {
                     auto debug_dir = default_debug_dir();
                     auto done = execute_image_recognition_click(parameters, screen_of(ctx.platform),
                                                                 input::mouse::hands_of(&ctx.platform),
                                                                 debug_dir ? *debug_dir : std::filesystem::path());
                     if (!done) {
                         Logger::log(LogCategory::Error, done.error().to_string());
                         return std::unexpected(std::move(done.error()));
                     }
                     return done->to_json();
                 });
}

}  // namespace velto::vision::search
