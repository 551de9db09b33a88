#pragma once
// A window on the test's X display that shows a known picture: override-redirect (no window
// manager moves it), placed where the test says, its pixels put there with XPutImage. A
// capture of that spot must read back exactly texture(x, y) for each of its pixels.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace velto::test {

class PaintedWindow {
public:
    // Every pixel differs from its neighbours and from most of the window, so an image read
    // one pixel off, or with its channels swapped, does not match: B, G, R.
    static std::array<std::uint8_t, 3> texture(int x, int y) {
        const unsigned h = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
        return {static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 5 + (x >> 3)),
                static_cast<std::uint8_t>(h >> 13)};
    }

    PaintedWindow(int x, int y, int width, int height) : width_(width), height_(height) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) throw std::runtime_error("no display for the painted window");
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(display_, screen);
        window_ = XCreateWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display_, window_);
        paint();
    }

    ~PaintedWindow() {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }

    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;

    // Puts the texture into the window; when this returns the server has drawn it (there
    // is no compositor on the test's Xvfb, so the root window shows it at once).
    void paint() {
        const int screen = DefaultScreen(display_);
        auto* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(width_) * height_ * 4));
        XImage* image =
            XCreateImage(display_, DefaultVisual(display_, screen), static_cast<unsigned>(DefaultDepth(display_, screen)),
                         ZPixmap, 0, data, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, 0);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const auto bgr = texture(x, y);
                XPutPixel(image, x, y,
                          (static_cast<unsigned long>(bgr[2]) << 16) | (static_cast<unsigned long>(bgr[1]) << 8) | bgr[0]);
            }
        GC gc = XCreateGC(display_, window_, 0, nullptr);
        XPutImage(display_, window_, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        XFreeGC(display_, gc);
        XDestroyImage(image);  // frees data too
        XSync(display_, False);
    }

    ::Display* display() const { return display_; }
    ::Window window() const { return window_; }

private:
    int width_;
    int height_;
    ::Display* display_ = nullptr;
    ::Window window_ = 0;
};

}  // namespace velto::test
