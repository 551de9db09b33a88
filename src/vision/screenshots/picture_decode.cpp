#include "vision/screenshots/picture_decode.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

namespace velto::vision::screenshots {

namespace {

struct LoaderDeleter {
    void operator()(GdkPixbufLoader* loader) const {
        // A loader must be closed before it goes, even one that failed.
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
    }
};

std::string take_message(GError* error, const char* otherwise) {
    std::string text = error && error->message ? error->message : otherwise;
    if (error) g_error_free(error);
    return text;
}

}  // namespace

// The desktop's loaders rather than a codec library of our own: they are in the process
// already, where a second set of codecs (and everything those link) costs tens of megabytes
// and a slower start to every run.
std::expected<BgrPicture, std::string> decode_picture(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::unexpected(std::string("the data is empty"));
    std::unique_ptr<GdkPixbufLoader, LoaderDeleter> loader(gdk_pixbuf_loader_new());
    GError* error = nullptr;
    if (!gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error))
        return std::unexpected(take_message(error, "the data is not a picture in a known format"));
    if (!gdk_pixbuf_loader_close(loader.get(), &error))
        return std::unexpected(take_message(error, "the data is not a picture in a known format"));
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (pixbuf == nullptr) return std::unexpected(std::string("the data is not a picture in a known format"));
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return std::unexpected(std::string("the picture is not 8-bit RGB"));
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    if (width <= 0 || height <= 0 || channels < 3) return std::unexpected(std::string("the picture is empty"));
    const guint8* data = gdk_pixbuf_read_pixels(pixbuf);
    BgrPicture out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* dst = out.pixels.data();
    for (int y = 0; y < height; ++y) {
        const guint8* src = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, src += channels, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return out;
}

}  // namespace velto::vision::screenshots
