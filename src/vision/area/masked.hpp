#pragma once
// The parts of the screen a search leaves out of its picture: Velto's own windows while
// they are shown, so that an image or a text is never found (and clicked) in its editor,
// its template preview, its overlay or its recording windows.

#include <functional>
#include <vector>

#include "platform/screen_capture.hpp"

namespace velto::platform {
struct Platform;
}

namespace velto::vision::area {

// Rectangles in root-window pixels; empty: nothing is left out.
using MaskedAreas = std::function<std::vector<platform::ScreenRect>()>;

// The frames of the windows platform::own_windows lists, as the platform's window
// functions see them now; a window that cannot be read is passed over.
MaskedAreas own_window_areas(platform::Platform* platform);

// Paints black the parts of `image` that the areas cover, the image's top-left pixel lying
// at (origin_x, origin_y) of the root window.
void mask_areas(platform::ScreenImage& image, int origin_x, int origin_y, const std::vector<platform::ScreenRect>& areas);
// The same on pixels of another owner (rows of `stride` bytes, `channels` bytes a pixel).
void mask_areas(std::uint8_t* pixels, int width, int height, std::size_t stride, int channels, int origin_x, int origin_y,
                const std::vector<platform::ScreenRect>& areas);

}  // namespace velto::vision::area
