/*
 * Lets the user drag a rectangle or click a point on a frozen picture of the screen. A selection
 * opens a connection, reads the root window into raw_, derives a dimmed copy, and only then maps a
 * window over the screen and grabs the input. The event loop then turns button, motion and key
 * events into an Outcome, repainting from the two pictures as the drag moves. An area result also
 * carries its pixels, cut from raw_, so the overlay itself is not in them. Destroying the Overlay
 * gives back the grabs and the server resources, on success and on early returns alike.
 */
#include "platform/linux/x11/x11_selection.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/linux/x11/display.hpp"

namespace velto::platform::linux::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// The overlay's colours: the dimming shade, laid over the screen at 150 of 255, and the
// outline of the dragged rectangle.
constexpr std::uint8_t kShadeR = 40, kShadeG = 50, kShadeB = 70;
// Out of 255: a shaded channel keeps 105 parts of the screen and takes 150 of the tint.
constexpr unsigned kShadeAlpha = 150;
constexpr std::uint8_t kOutlineR = 100, kOutlineG = 180, kOutlineB = 255;
// Repaints while dragging, at most one per this many milliseconds.
constexpr auto kRedrawInterval = std::chrono::milliseconds(17);
// How long the overlay keeps asking for the pointer and the keyboard while another client
// holds them (a menu closing, a key still down).
constexpr auto kGrabPatience = std::chrono::seconds(2);

// XDestroyImage frees the pixel buffer along with the struct, so two ImagePtrs must not share one
// buffer.
struct ImageDeleter {
    void operator()(XImage* image) const {
        if (image != nullptr) XDestroyImage(image);
    }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

// The usual 24- or 32-bit layout on a little-endian client: bytes B, G, R, pad.
bool is_native_bgrx(const XImage& image) {
    // The masks are tested as well as the size, because a 30-bit visual also uses 32 bits per
    // pixel while its channels are not whole bytes. The code that indexes bytes directly depends
    // on this answer.
    return image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xff0000 &&
           image.green_mask == 0x00ff00 && image.blue_mask == 0x0000ff && std::endian::native == std::endian::little;
}

// Builds a pixel value for the visual's own channel masks, so the flat colours also come out right
// on 16-bit or 30-bit screens. With a red mask of 0xf800 (5 bits, shift 11), red 100 becomes 100
// >> 3 = 12 and then 12 << 11 = 0x6000; a 10-bit channel is shifted left by 2 instead.
unsigned long pixel_of(const Visual* visual, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const auto place = [](unsigned long mask, std::uint8_t value) -> unsigned long {
        if (mask == 0) return 0;
        const int shift = std::countr_zero(mask);
        const int bits = std::popcount(mask);
        const unsigned long v = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
        return (v << shift) & mask;
    };
    return place(visual->red_mask, r) | place(visual->green_mask, g) | place(visual->blue_mask, b);
}

// Blends one channel with the tint; the 127 makes the division round to nearest. A value of 255
// with tint 40 gives (255 * 105 + 40 * 150 + 127) / 255 = 129, and black gives 24.
std::uint8_t shade(std::uint8_t value, std::uint8_t tint) {
    return static_cast<std::uint8_t>((value * (255 - kShadeAlpha) + tint * kShadeAlpha + 127) / 255);
}

// The rectangle between two corners, inclusive of neither's far edge (a click is 0 × 0).
ScreenRect span(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
}

// Rectangles that only touch, or do not meet, give the empty rectangle at the origin, so callers
// test the size and not the position. {-10, 0, 50, 20} against a 1920 by 1080 screen gives {0, 0,
// 40, 20}.
ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

// Area ends when the first button is released after a drag, Point as soon as it is pressed.
enum class Mode { Area, Point };

// How the event loop ended. With finished set, rect is meaningful in Area mode and point in Point
// mode; otherwise only reason is.
struct Outcome {
    bool finished = false;
    ScreenRect rect;
    ScreenPoint point;
    std::string reason;  // why it ended without a result
};

// One selection from start to end: construct it, call show(), and call run() only if that
// succeeded. pixels() reads the picture that show() took, so it stays usable after run() returns
// and until the object is destroyed.
class Overlay {
public:
    Overlay(Display display, Mode mode) : display_(std::move(display)), mode_(mode) {}

    ~Overlay() {
        ::Display* d = display_.get();
        // The flags and handles say how far show() got, so a partly built overlay releases just
        // what it holds.
        if (grabbed_pointer_) XUngrabPointer(d, CurrentTime);
        if (grabbed_keyboard_) XUngrabKeyboard(d, CurrentTime);
        if (window_ != 0) XDestroyWindow(d, window_);
        if (cursor_ != 0) XFreeCursor(d, cursor_);
        if (gc_ != nullptr) XFreeGC(d, gc_);
        // Carries the requests above to the server and waits for them, so the grabs are released
        // and the window is destroyed when the destructor goes on.
        XSync(d, False);
    }

    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    // Takes the picture, makes the window and waits for both grabs. On an error the caller drops
    // the object, and the destructor undoes the steps already taken.
    std::expected<void, std::string> show(std::stop_token& stop) {
        ::Display* d = display_.get();
        const int screen = DefaultScreen(d);
        const ::Window root = display_.root();
        width_ = DisplayWidth(d, screen);
        height_ = DisplayHeight(d, screen);
        visual_ = DefaultVisual(d, screen);
        {
            // The screen is read before the window exists, otherwise the picture would show the
            // overlay. A failed read is not fatal: raw_ stays null, the overlay is painted in the
            // flat shade, and pixels() has nothing to return.
            ErrorTrap trap(d);
            raw_.reset(
                XGetImage(d, root, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), AllPlanes, ZPixmap));
            trap.sync();
        }
        if (raw_ && is_native_bgrx(*raw_)) dim_screen();

        XSetWindowAttributes attributes{};
        // Keeps the window manager from placing, framing or resizing the window. It must stay at
        // the origin at full size, because root coordinates from events, window coordinates and
        // image coordinates are used interchangeably.
        attributes.override_redirect = True;
        attributes.background_pixel = pixel_of(visual_, kShadeR, kShadeG, kShadeB);
        // StructureNotifyMask is what brings the DestroyNotify that ends the loop if the window
        // disappears.
        attributes.event_mask =
            ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask | StructureNotifyMask;
        cursor_ = XCreateFontCursor(d, XC_crosshair);
        attributes.cursor = cursor_;
        ErrorTrap trap(d);
        // Depth and visual are copied from the root, so the images read from the root can be put
        // into this window unchanged.
        window_ = XCreateWindow(d, root, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWEventMask | CWCursor, &attributes);
        XStoreName(d, window_, mode_ == Mode::Area ? "Velto area selection" : "Velto point selection");
        gc_ = XCreateGC(d, window_, 0, nullptr);
        XMapRaised(d, window_);
        if (trap.sync() != Success) return std::unexpected("the selection window could not be made: " + trap.error_text());

        // A grab needs the window viewable; the server may also refuse while another client
        // holds the pointer for a moment.
        const auto deadline = Clock::now() + kGrabPatience;
        // Each grab is remembered once won, so a retry asks only for the one still refused. Both
        // are needed: the pointer for the selection, the keyboard for Escape.
        while (!grabbed_pointer_ || !grabbed_keyboard_) {
            if (stop.stop_requested()) return std::unexpected("stopped");
            if (!grabbed_pointer_)
                grabbed_pointer_ = XGrabPointer(d, window_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                                GrabModeAsync, GrabModeAsync, None, cursor_, CurrentTime) == GrabSuccess;
            if (!grabbed_keyboard_)
                grabbed_keyboard_ =
                    XGrabKeyboard(d, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
            if (grabbed_pointer_ && grabbed_keyboard_) break;
            if (Clock::now() >= deadline)
                return std::unexpected(grabbed_pointer_ ? "another program holds the keyboard"
                                                        : "another program holds the pointer");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XSetInputFocus(d, window_, RevertToParent, CurrentTime);
        paint({0, 0, width_, height_});
        XFlush(d);
        return {};
    }

    // Handles queued events until one decides the outcome or a stop is requested. Motion only
    // marks the overlay dirty; the repaint happens after the queue is empty, so a burst of motion
    // events costs one repaint at the latest position.
    Outcome run(std::stop_token& stop) {
        ::Display* d = display_.get();
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        while (!stop.stop_requested()) {
            // The queue must be drained before the poll below: Xlib may already have read events
            // off the socket, and poll would not report those.
            while (XPending(d) > 0) {
                XEvent event;
                XNextEvent(d, &event);
                if (auto outcome = handle(event)) return *outcome;
            }
            // last_redraw_ starts at the clock's epoch, so the first repaint of a drag is normally
            // not held back.
            if (dirty_ && Clock::now() - last_redraw_ >= kRedrawInterval) redraw_drag();
            XFlush(d);
            // Short waits, so a stop request is seen soon and a pending repaint goes out.
            fd.revents = 0;
            ::poll(&fd, 1, dirty_ ? 5 : 50);
        }
        return {false, {}, {}, "stopped"};
    }

    // The screen inside `rect` as it was read first, opaque or not as the server padded it.
    std::optional<ScreenImage> pixels(const ScreenRect& rect) const {
        if (!raw_) return std::nullopt;
        // The image covers only the part on the screen, so it can be smaller than rect. A click
        // without a drag is 0 by 0 and gives no image.
        const ScreenRect part = intersect(rect, {0, 0, width_, height_});
        if (part.width <= 0 || part.height <= 0) return std::nullopt;
        ScreenImage image;
        image.width = part.width;
        image.height = part.height;
        image.layout = PixelLayout::Bgra;
        image.stride = static_cast<std::size_t>(part.width) * 4;
        image.pixels.resize(image.stride * static_cast<std::size_t>(part.height));
        if (is_native_bgrx(*raw_)) {
            for (int y = 0; y < part.height; ++y)
                std::memcpy(image.row(y),
                            raw_->data + static_cast<std::size_t>(part.y + y) * raw_->bytes_per_line + part.x * 4,
                            image.stride);
            return image;
        }
        // Brings a channel of another width to 8 bits. Narrow ones are scaled so that full stays
        // full (5 bits: 31 * 255 / 31 = 255, and 16 becomes 131); wider ones drop their low bits
        // (10 bits: 1023 >> 2 = 255).
        const auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint8_t {
            if (mask == 0) return 0;
            const unsigned long v = (pixel & mask) >> std::countr_zero(mask);
            const int bits = std::popcount(mask);
            return static_cast<std::uint8_t>(bits >= 8 ? v >> (bits - 8) : v * 255 / ((1UL << bits) - 1));
        };
        // XGetPixel takes a non-const pointer though it only reads the image.
        auto* source = const_cast<XImage*>(raw_.get());
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x) {
                const unsigned long pixel = XGetPixel(source, part.x + x, part.y + y);
                std::uint8_t* out = image.row(y) + 4 * x;
                out[0] = channel(pixel, source->blue_mask);
                out[1] = channel(pixel, source->green_mask);
                out[2] = channel(pixel, source->red_mask);
                out[3] = 0;  // what a padding byte reads as; the caller makes it opaque
            }
        return image;
    }

private:
    // Needs the layout checked by is_native_bgrx, since it writes bytes in B, G, R order.
    // XSubImage allocates a new buffer, so raw_ keeps the original pixels for the hole and the
    // result.
    void dim_screen() {
        dimmed_.reset(XSubImage(raw_.get(), 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_)));
        if (!dimmed_) return;
        for (int y = 0; y < height_; ++y) {
            auto* row =
                reinterpret_cast<std::uint8_t*>(dimmed_->data + static_cast<std::size_t>(y) * dimmed_->bytes_per_line);
            for (int x = 0; x < width_; ++x) {
                row[4 * x + 0] = shade(row[4 * x + 0], kShadeB);
                row[4 * x + 1] = shade(row[4 * x + 1], kShadeG);
                row[4 * x + 2] = shade(row[4 * x + 2], kShadeR);
            }
        }
    }

    // Returns an outcome when the event ends the selection, and nothing to keep the loop going.
    std::optional<Outcome> handle(const XEvent& event) {
        switch (event.type) {
            case Expose:
                paint({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
                return std::nullopt;
            case ButtonPress:
                if (event.xbutton.button != Button1) return std::nullopt;
                if (mode_ == Mode::Point) return Outcome{true, {}, {event.xbutton.x_root, event.xbutton.y_root}, {}};
                selecting_ = true;
                // The drag starts as an empty rectangle at the press; clearing shown_ keeps an
                // older one from being painted.
                start_x_ = current_x_ = event.xbutton.x_root;
                start_y_ = current_y_ = event.xbutton.y_root;
                shown_ = {};
                dirty_ = true;
                return std::nullopt;
            case MotionNotify:
                if (!selecting_) return std::nullopt;
                current_x_ = event.xmotion.x_root;
                current_y_ = event.xmotion.y_root;
                dirty_ = true;
                return std::nullopt;
            case ButtonRelease:
                // Letting go of another button during a drag does not end it. The corner comes
                // from the release event itself, so the result does not depend on the last motion
                // seen or painted.
                if (event.xbutton.button != Button1 || !selecting_) return std::nullopt;
                selecting_ = false;
                return Outcome{true, span(start_x_, start_y_, event.xbutton.x_root, event.xbutton.y_root), {}, {}};
            case KeyPress: {
                // A copy, because XLookupKeysym wants a non-const event. Index 0 is the unshifted
                // symbol, so held modifiers do not hide Escape.
                XKeyEvent key = event.xkey;
                if (XLookupKeysym(&key, 0) == XK_Escape) return Outcome{false, {}, {}, "Escape"};
                return std::nullopt;
            }
            case DestroyNotify: return Outcome{false, {}, {}, "the selection window was closed"};
            default: return std::nullopt;
        }
    }

    // Repaints only what the drag changed: the old and the new rectangle with their outlines.
    void redraw_drag() {
        last_redraw_ = Clock::now();
        dirty_ = false;
        const ScreenRect now = span(start_x_, start_y_, current_x_, current_y_);
        // The margin covers the outline, which is 2 pixels wide and lies on both sides of the
        // edge. An x of 10 with width 20 becomes 8 with width 25, reaching past the right edge at
        // 30.
        const auto grown = [](const ScreenRect& r) { return ScreenRect{r.x - 2, r.y - 2, r.width + 5, r.height + 5}; };
        const ScreenRect a = grown(shown_), b = grown(now);
        const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
        const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
        // Has to be set before the call to paint, which draws the hole and the outline from
        // shown_.
        shown_ = now;
        paint({left, top, right - left, bottom - top});
    }

    void put(XImage* image, const ScreenRect& area) {
        // Source and destination share the same coordinates, so clipping to the screen also keeps
        // the read inside the image.
        const ScreenRect part = intersect(area, {0, 0, width_, height_});
        if (part.width <= 0 || part.height <= 0) return;
        XPutImage(display_.get(), window_, gc_, image, part.x, part.y, part.x, part.y, static_cast<unsigned>(part.width),
                  static_cast<unsigned>(part.height));
    }

    // Paints in layers, and the order matters: the dimmed screen over the area, then the raw
    // pixels inside the dragged rectangle, then the outline on top. Expose events and drag
    // repaints both come through here.
    void paint(const ScreenRect& area) {
        ::Display* d = display_.get();
        if (dimmed_) {
            put(dimmed_.get(), area);
        } else {
            // Used when the screen could not be read or its layout was not the one dim_screen
            // handles. In the second case raw_ still exists and the hole shows real pixels.
            XSetForeground(d, gc_, pixel_of(visual_, kShadeR, kShadeG, kShadeB));
            XFillRectangle(d, window_, gc_, area.x, area.y, static_cast<unsigned>(std::max(area.width, 0)),
                           static_cast<unsigned>(std::max(area.height, 0)));
        }
        // A rectangle without width or height, as at the start of a drag, gets neither hole nor
        // outline.
        if (!selecting_ || shown_.width <= 0 || shown_.height <= 0) return;
        if (raw_) put(raw_.get(), intersect(area, shown_));
        XSetForeground(d, gc_, pixel_of(visual_, kOutlineR, kOutlineG, kOutlineB));
        XSetLineAttributes(d, gc_, 2, LineSolid, CapButt, JoinMiter);
        XDrawRectangle(d, window_, gc_, shown_.x, shown_.y, static_cast<unsigned>(shown_.width),
                       static_cast<unsigned>(shown_.height));
    }

    // Declared first and so destroyed last, after the images.
    Display display_;
    Mode mode_;
    int width_ = 0;
    int height_ = 0;
    Visual* visual_ = nullptr;
    // The screen as read before the window was made; it is not changed afterwards.
    ImagePtr raw_;
    ImagePtr dimmed_;
    ::Window window_ = 0;
    ::Cursor cursor_ = 0;
    GC gc_ = nullptr;
    bool grabbed_pointer_ = false;
    bool grabbed_keyboard_ = false;

    // True between press and release in Area mode; motion and release events count only then.
    bool selecting_ = false;
    int start_x_ = 0, start_y_ = 0, current_x_ = 0, current_y_ = 0;
    ScreenRect shown_;  // the rectangle painted last
    // The drag has moved since the last repaint; it also shortens the poll in run() from 50 to 5
    // milliseconds.
    bool dirty_ = false;
    Clock::time_point last_redraw_{};
};

// Holds no state: each call makes its own connection and Overlay, and both are gone when it
// returns.
class X11Selection final : public Selection {
public:
    std::variant<SelectedArea, SelectionCancelled> select_area(std::stop_token stop) override {
        auto display = Display::open();
        if (!display) return SelectionCancelled{display.error()};
        Overlay overlay(std::move(*display), Mode::Area);
        if (auto shown = overlay.show(stop); !shown) return SelectionCancelled{shown.error()};
        Outcome outcome = overlay.run(stop);
        if (!outcome.finished) return SelectionCancelled{outcome.reason};
        // The pixels are copied out here, while the overlay and its picture still exist.
        return SelectedArea{outcome.rect, overlay.pixels(outcome.rect)};
    }

    std::variant<ScreenPoint, SelectionCancelled> select_point(std::stop_token stop) override {
        auto display = Display::open();
        if (!display) return SelectionCancelled{display.error()};
        Overlay overlay(std::move(*display), Mode::Point);
        if (auto shown = overlay.show(stop); !shown) return SelectionCancelled{shown.error()};
        Outcome outcome = overlay.run(stop);
        if (!outcome.finished) return SelectionCancelled{outcome.reason};
        return outcome.point;
    }
};

}  // namespace

std::unique_ptr<Selection> create_selection() { return std::make_unique<X11Selection>(); }

}  // namespace velto::platform::linux::x11
