/*
 * Draws the quill icon with Cairo and converts it to tightly packed RGBA bytes, which icon_pixbuf
 * can wrap for GTK. The shapes are painted from back to front, so their order decides what covers
 * what.
 */
#include "app/windows/icon.hpp"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace velto::app::windows {

namespace {

// Takes the colour as 0xRRGGBB: 0x8b5cf6 gives 139, 92 and 246, each divided by 255 for Cairo.
void set_rgb(cairo_t* cr, unsigned hex, double alpha = 1.0) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha);
}

}  // namespace

std::vector<std::uint8_t> quill_icon_rgba() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

    // The vane: a long leaf leaning from the nib at the bottom left to the tip at the top right.
    cairo_move_to(cr, 7.5, 25.0);
    cairo_curve_to(cr, 8.5, 15.0, 16.0, 6.5, 28.5, 3.0);
    cairo_curve_to(cr, 26.5, 13.5, 19.5, 21.5, 9.0, 26.0);
    cairo_close_path(cr);
    set_rgb(cr, 0x8b5cf6);
    // Keeps the path, so the stroke below outlines the same leaf; a plain fill would clear it.
    cairo_fill_preserve(cr);
    set_rgb(cr, 0x5b21b6);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);

    // Barbs cut into the lower edge of the vane.
    set_rgb(cr, 0xede9fe, 0.9);
    cairo_set_line_width(cr, 0.9);
    for (double t : {0.35, 0.55, 0.72}) {
        // Places each barb along a line up the vane: t = 0.35 gives x 14.95 and y 18.35, and the
        // stroke ends at 18.15, 19.55.
        double x = 9.0 + t * 17.0, y = 25.0 - t * 19.0;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 3.2, y + 1.2);
        cairo_stroke(cr);
    }

    // The shaft, light against the vane, running on past it into the nib.
    cairo_move_to(cr, 4.0, 29.0);
    cairo_curve_to(cr, 11.0, 21.0, 17.5, 12.5, 27.5, 4.0);
    set_rgb(cr, 0xf5f3ff);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);

    // The nib.
    cairo_move_to(cr, 3.2, 29.8);
    cairo_line_to(cr, 6.5, 26.0);
    set_rgb(cr, 0x3b0764);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);

    cairo_destroy(cr);
    // Pending drawing has to reach the pixels before they are read directly.
    cairo_surface_flush(surface);

    // Cairo keeps premultiplied native-endian ARGB; the icon is plain RGBA.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kIconSize) * kIconSize * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo may pad its rows, so the source is stepped by stride while the output has no gaps.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            std::uint32_t argb;
            std::memcpy(&argb, data + y * stride + x * 4, 4);
            std::uint8_t a = argb >> 24;
            auto unpremultiply = [a](std::uint32_t c) -> std::uint8_t {
                // Adding a / 2 rounds to the nearest value: c = 64 with a = 128 gives 16384 / 128
                // = 128, where plain division would give 127. A fully transparent pixel becomes 0
                // and avoids dividing by zero.
                return a == 0 ? 0 : static_cast<std::uint8_t>((c * 255 + a / 2) / a);
            };
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * kIconSize + x) * 4];
            out[0] = unpremultiply((argb >> 16) & 0xff);
            out[1] = unpremultiply((argb >> 8) & 0xff);
            out[2] = unpremultiply(argb & 0xff);
            out[3] = a;
        }
    }
    cairo_surface_destroy(surface);
    return rgba;
}

GdkPixbuf* icon_pixbuf(const std::vector<std::uint8_t>& rgba) {
    // The pixbuf is told fixed dimensions, so a buffer of another size would be read wrongly or
    // past its end.
    if (rgba.size() != static_cast<std::size_t>(kIconSize) * kIconSize * 4) return nullptr;
    // g_bytes_new copies the pixels, so the vector may go away. The pixbuf holds its own reference
    // to the bytes, and the caller owns the pixbuf returned.
    GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize, kIconSize * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

}  // namespace velto::app::windows
