#pragma once
// The program's own window and tray picture: a purple quill on a transparent background,
// drawn in code at 32 × 32.

#include <cstdint>
#include <vector>

extern "C" {
typedef struct _GdkPixbuf GdkPixbuf;
}

namespace velto::app::windows {

inline constexpr int kIconSize = 32;

// 32 × 32 RGBA, 8 bits per channel, rows from the top, not premultiplied (4,096 bytes).
std::vector<std::uint8_t> quill_icon_rgba();

// A new pixbuf holding a copy of 32 × 32 RGBA pixels (the caller unrefs it); null when the
// buffer has the wrong size.
GdkPixbuf* icon_pixbuf(const std::vector<std::uint8_t>& rgba);

}  // namespace velto::app::windows
