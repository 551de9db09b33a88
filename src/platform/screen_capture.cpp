/*
 * Makes BGRA images opaque, and presents a capture's desktop as a list of one monitor.
 */
#include "platform/screen_capture.hpp"

namespace velto::platform {

void make_opaque(ScreenImage& image) {
    if (image.layout != PixelLayout::Bgra) return;
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* row = image.row(y);
        // Alpha is the fourth byte: x = 2 writes row[11].
        for (int x = 0; x < image.width; ++x) row[4 * x + 3] = 255;
    }
}

MonitorList desktop_as_one_monitor(ScreenCapture& capture) {
    // Asks for the size at each call; capture must outlive the function.
    return [&capture]() -> std::expected<std::vector<Monitor>, std::string> {
        auto desktop = capture.desktop();
        if (!desktop) return std::unexpected(std::move(desktop.error()));
        return std::vector<Monitor>{Monitor{*desktop, true}};
    };
}

}  // namespace velto::platform
