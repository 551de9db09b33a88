/*
 * Serves two kinds of screenshot request. capture_screen_area reads the primary monitor, or just
 * the cut part of it, into a buffer and answers a data URL; execute_screen_capture checks its
 * parameters, has take make a PNG for each shot and hands that to the clipboard. Errors travel up
 * as AppError values and the first one ends the call. register_capture_commands ties
 * capture_screen_area to the dispatcher, with the command context's platform as its screen source.
 */
#include "vision/capture/capture_commands.hpp"

#include <fmt/format.h>

#include "core/logging.hpp"
#include "core/os.hpp"
#include "dispatch/registry.hpp"
#include "platform/input.hpp"
#include "vision/screenshots/png.hpp"

namespace velto::vision::capture {

namespace {

constexpr std::uint32_t kPauseMs = 100;

// The two helpers keep the kinds of failure apart: capture_error is a system error, for a
// screenshot or clipboard that did not work, and refusal an input error, for parameters that ask
// for something impossible.
core::AppError capture_error(std::string text) {
    return core::AppError(core::SystemError{core::system_error::ScreenCapture{std::move(text)}});
}
core::AppError refusal(std::string text) {
    return core::AppError(core::InputError{core::input_error::ScreenCapture{std::move(text)}});
}

// One screenshot of the action as PNG bytes.
std::expected<std::string, core::AppError> take(const ScreenCaptureActionParameters& p,
                                                const screenshots::ScreenSource& screen) {
    // Anything but "full" is taken as an area here and p.area is dereferenced unchecked, so the
    // caller must have validated the type and the area first.
    const bool full = p.capture_type == "full";
    // The inner function brings grabbing and encoding failures into one result, so the prefix
    // naming full screen or area is added in a single place below.
    auto png = [&]() -> std::expected<std::string, core::AppError> {
        auto image = full ? screenshots::primary_image(screen)
                          : screenshots::area_image(screen, p.area->x, p.area->y, p.area->width, p.area->height);
        if (!image) return std::unexpected(std::move(image.error()));
        auto encoded = screenshots::encode_png(*image);
        if (!encoded)
            return std::unexpected(core::AppError::input_init(
                fmt::format("X11 {} screenshot failed: {}", full ? "primary" : "area", encoded.error())));
        return std::move(*encoded);
    }();
    if (!png)
        return std::unexpected(capture_error(fmt::format(
            "{}: {}", full ? "Failed to capture full screen" : "Failed to capture area", png.error().to_string())));
    return png;
}

}  // namespace

nlohmann::ordered_json ScreenCaptureResult::to_json() const {
    nlohmann::ordered_json j;
    j["x"] = x;
    j["y"] = y;
    j["width"] = width;
    j["height"] = height;
    j["data_url"] = data_url;
    j["timestamp"] = timestamp;
    return j;
}

std::expected<ScreenCaptureResult, core::AppError> capture_screen_area(const ScreenCaptureParameters& parameters,
                                                                       const screenshots::ScreenSource& source) {
    // The monitor is looked up once; its bounds serve the crop, the read and the default size of
    // the answer, which therefore agree even if the screens change meanwhile.
    auto monitor = screenshots::primary_monitor(source);
    if (!monitor) return std::unexpected(std::move(monitor.error()));
    const platform::ScreenRect screen = monitor->bounds;

    // The pixels land in the same memory each time on a thread: only the PNG leaves it.
    thread_local platform::ScreenImage frame;
    std::string png;
    if (should_crop_image(parameters)) {
        // Only the part that survives the crop is read from the server; an empty one never
        // reaches it and answers as the crop of the whole screen would.
        const platform::ScreenRect cut = crop_rectangle(parameters, screen.width, screen.height);
        // The text matches what crop_image_data reports for an empty cut. On a 1920 wide screen, a
        // 10 by 10 request at x 1920, y 0 ends here with "(0×10)".
        if (cut.width == 0 || cut.height == 0)
            return std::unexpected(core::AppError::input_init(
                fmt::format("Failed to encode cropped image: the image is empty ({}×{})", cut.width, cut.height)));
        // The buffer may still hold the picture of an earlier call on this thread, so it must not
        // be encoded unless this read succeeded.
        if (auto read = screenshots::primary_part_into(source, *monitor, cut, frame); !read)
            return std::unexpected(std::move(read.error()));
        auto encoded = screenshots::encode_png(frame);
        if (!encoded)
            return std::unexpected(core::AppError::input_init("Failed to encode cropped image: " + encoded.error()));
        png = std::move(*encoded);
    } else {
        // The monitor just listed: listing it again would ask the X server a second time.
        if (auto read = screenshots::primary_part_into(source, *monitor, {0, 0, screen.width, screen.height}, frame); !read)
            return std::unexpected(std::move(read.error()));
        auto encoded = screenshots::encode_png(frame);
        if (!encoded)
            return std::unexpected(core::AppError::input_init("X11 primary screenshot failed: " + encoded.error()));
        png = std::move(*encoded);
    }

    // These are the numbers asked for, not those of the picture: a width of 100 at x 1870 on a
    // 1920 wide screen is answered as 100, though the PNG is 50 pixels wide.
    ScreenCaptureResult result;
    result.x = parameters.x.value_or(0);
    result.y = parameters.y.value_or(0);
    result.width = parameters.width.value_or(screen.width);
    result.height = parameters.height.value_or(screen.height);
    result.data_url = create_data_url(png);
    result.timestamp = current_timestamp();
    return result;
}

std::expected<core::CommandResponse, core::AppError> execute_screen_capture(const ScreenCaptureActionParameters& parameters,
                                                                            const CaptureDevices& devices) {
    for (std::uint32_t i = 0; i < parameters.count; ++i) {
        // The pause falls between shots, not before the first or after the last: a count of 3
        // waits twice, 200 ms in all. An empty sleep function means no pause.
        if (i > 0 && devices.sleep) devices.sleep(kPauseMs);
        // These checks have to come before take, which relies on them. As they sit inside the
        // loop, a count of 0 succeeds without looking at the type or the area.
        if (parameters.capture_type == "area") {
            if (!parameters.area) return std::unexpected(refusal("Capture area is required for area capture"));
        } else if (parameters.capture_type != "full") {
            return std::unexpected(refusal("Unsupported capture type: " + parameters.capture_type));
        }
        auto png = take(parameters, devices.screen);
        if (!png) return std::unexpected(std::move(png.error()));
        // Tested after the screenshot, so when both the capture and the clipboard would fail, the
        // capture's error is the one answered.
        if (devices.clipboard == nullptr)
            return std::unexpected(capture_error("Failed to execute X11 clipboard command: the clipboard is not available"));
        // The bytes can be moved away because each round makes a new PNG.
        if (auto copied = devices.clipboard->set_png(std::move(*png)); !copied)
            return std::unexpected(capture_error("X11 clipboard failed: " + copied.error()));
    }
    return core::CommandResponse::make_success(core::ActionType::ScreenCapture,
                                               fmt::format("Screen capture executed successfully on {}",
                                                           core::os_detection::to_string(core::os_detection::kBuildOs)));
}

void register_capture_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Mouse);
    registry.add("capture_screen_area",
                 [](dispatch::CommandContext& ctx,
                    const ScreenCaptureParameters& parameters) -> std::expected<nlohmann::ordered_json, core::AppError> {
                     auto result = capture_screen_area(parameters, screenshots::screen_source(&ctx.platform));
                     if (!result) {
                         // The text for the log is taken before the error is moved into the
                         // answer; the other way round it would be read from a moved-from object.
                         core::Logger::log(core::LogCategory::Error, result.error().to_string());
                         return std::unexpected(std::move(result.error()));
                     }
                     return result->to_json();
                 });
}

}  // namespace velto::vision::capture
