/*
 * Reads rectangles of the root window into opaque BGRA images, through a shared memory segment
 * when one can be attached and through XGetImage otherwise. open() settles which road is taken;
 * capture_into() then takes the mutex, asks the server for the current screen size, checks the
 * area against it and runs the chosen capture, which passes its XImage to convert(). The display,
 * the segment and the lost flag are shared between calls. Xlib sets that flag in the middle of a
 * call when the connection breaks, so it is tested again after round trips, before their results
 * are used.
 */
#include "platform/linux/x11/x11_screen_capture.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fmt/format.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>
#include <mutex>

#include "core/logging.hpp"
#include "platform/linux/x11/display.hpp"

namespace velto::platform::linux::x11 {

namespace {

constexpr const char* kLostText = "the connection to the X display was lost";

void mark_lost(::Display*, void* flag) { *static_cast<bool*>(flag) = true; }

// How one channel sits in a pixel value: its mask's shift and width.
struct Channel {
    unsigned shift = 0;
    unsigned bits = 0;
    // The mask must be one unbroken run of bits, since the width is a plain count of them. A
    // 16-bit visual's green mask 0x07e0 has 5 zeros below 6 set bits, so shift is 5 and bits is 6.
    // A zero mask leaves both at 0, which read() answers with 0.
    explicit Channel(unsigned long mask) {
        if (mask == 0) return;
        shift = static_cast<unsigned>(std::countr_zero(mask));
        bits = static_cast<unsigned>(std::popcount(mask));
    }
    std::uint8_t read(unsigned long pixel) const {
        if (bits == 0) return 0;
        const unsigned long value = (pixel >> shift) & ((1UL << bits) - 1);
        // A wide channel keeps its top 8 bits: with 10 bits, 1023 >> 2 gives 255 and 512 >> 2
        // gives 128.
        if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
        // Spread a short channel over 0..255 (5 bits: 31 → 255).
        return static_cast<std::uint8_t>(value * 255 / ((1UL << bits) - 1));
    }
};

// The usual layout of a 24- or 32-bit visual on a little-endian client: bytes B, G, R, pad.
bool is_native_bgrx(const XImage& image) {
    return image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xff0000 &&
           image.green_mask == 0x00ff00 && image.blue_mask == 0x0000ff && std::endian::native == std::endian::little;
}

// Copies an image of the server's format into opaque BGRA rows.
void convert(const XImage& image, ScreenImage& into) {
    const int w = image.width;
    const int h = image.height;
    into.width = w;
    into.height = h;
    into.layout = PixelLayout::Bgra;
    into.stride = static_cast<std::size_t>(w) * 4;
    into.pixels.resize(into.stride * static_cast<std::size_t>(h));
    if (is_native_bgrx(image)) {
        // One pass that copies and sets the padding byte; the two never overlap, which lets
        // the compiler vectorise it.
        const auto opaque = [](const std::uint32_t* __restrict src, std::uint32_t* __restrict dst, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) dst[i] = src[i] | 0xff000000U;
        };
        // Without padding at the row ends the whole image is one run of pixels. Otherwise each
        // source row starts bytes_per_line after the last, while the output rows stay tightly
        // packed.
        if (static_cast<std::size_t>(image.bytes_per_line) == into.stride) {
            opaque(reinterpret_cast<const std::uint32_t*>(image.data), reinterpret_cast<std::uint32_t*>(into.pixels.data()),
                   static_cast<std::size_t>(w) * h);
            return;
        }
        for (int y = 0; y < h; ++y)
            opaque(reinterpret_cast<const std::uint32_t*>(image.data + static_cast<std::size_t>(y) * image.bytes_per_line),
                   reinterpret_cast<std::uint32_t*>(into.row(y)), static_cast<std::size_t>(w));
        return;
    }
    // Any other visual (16-bit, big-endian servers): slow, but every pixel comes out right.
    const Channel red(image.red_mask), green(image.green_mask), blue(image.blue_mask);
    // XGetPixel takes a non-const image although it only reads; it deals with the byte order and
    // the pixel size, which the masks alone do not cover.
    auto& source = const_cast<XImage&>(image);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* dst = into.row(y);
        for (int x = 0; x < w; ++x) {
            const unsigned long pixel = XGetPixel(&source, x, y);
            dst[4 * x + 0] = blue.read(pixel);
            dst[4 * x + 1] = green.read(pixel);
            dst[4 * x + 2] = red.read(pixel);
            dst[4 * x + 3] = 255;
        }
    }
}

}  // namespace

// The methods here do not lock: desktop() and capture_into() hold the mutex around them, and
// open() calls them before anyone else has the object.
struct X11ScreenCapture::Impl {
    std::mutex mutex;
    Display display;
    bool lost = false;
    bool use_shm = false;
    XShmSegmentInfo segment{};
    std::size_t segment_size = 0;
    bool attached = false;

    // Members are destroyed after this body has run, so the display is still open for the server's
    // side of the detach.
    ~Impl() { detach(); }

    void detach() {
        if (!attached) return;
        // On a lost connection the server can no longer be told, but this process's own mapping
        // must still be released.
        if (!lost) {
            ErrorTrap trap(display.get());
            XShmDetach(display.get(), &segment);
            trap.sync();
        }
        shmdt(segment.shmaddr);
        attached = false;
        segment_size = 0;
    }

    // A segment of at least `size` bytes attached on both sides. False, with the reason,
    // when the server cannot share memory with this process.
    std::expected<void, std::string> ensure_segment(std::size_t size) {
        // The segment only grows. One made for 1920×1080 at 4 bytes a pixel holds 8294400 bytes,
        // so an 800×600 capture needing 1920000 reuses it. A larger request drops the old segment
        // first; if the new one then fails, none is attached and the next call starts afresh.
        if (attached && segment_size >= size) return {};
        detach();
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0)
            return std::unexpected(fmt::format("no shared memory segment of {} bytes: {}", size, std::strerror(errno)));
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            // shmctl may overwrite errno, so the reason shmat failed is kept first.
            const int saved = errno;
            shmctl(id, IPC_RMID, nullptr);
            return std::unexpected(fmt::format("the shared memory segment cannot be mapped: {}", std::strerror(saved)));
        }
        segment.shmid = id;
        segment.shmaddr = static_cast<char*>(address);
        segment.readOnly = False;
        int code = Success;
        std::string text;
        {
            ErrorTrap trap(display.get());
            const Status status = XShmAttach(display.get(), &segment);
            // XShmAttach only queues the request; a refusal comes back later as an X error, so the
            // answer has to be waited for before the segment counts as attached.
            code = trap.sync();
            // A zero status without an X error must still end as a failure, so an error code is
            // put in its place.
            if (status == 0 && code == Success) code = BadAccess;
            text = code == Success ? std::string() : trap.error_text();
        }
        // Marked for removal at once: the segment goes when both sides have detached, even
        // should the process die.
        shmctl(id, IPC_RMID, nullptr);
        if (lost || code != Success) {
            shmdt(address);
            if (lost) return std::unexpected(std::string(kLostText));
            return std::unexpected(
                fmt::format("the X server cannot attach shared memory: {}", text.empty() ? "refused" : text));
        }
        // Set only once both sides are attached, so detach() never undoes half an attach.
        attached = true;
        segment_size = size;
        return {};
    }

    // Asked of the server on every call rather than remembered, so a changed screen size is seen
    // by the next capture.
    std::expected<ScreenRect, std::string> root_size() {
        if (lost) return std::unexpected(std::string(kLostText));
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        const Status ok = XGetGeometry(display.get(), display.root(), &root, &x, &y, &w, &h, &border, &depth);
        if (lost) return std::unexpected(std::string(kLostText));
        if (ok == 0) return std::unexpected(std::string("the X server did not report the screen's size"));
        return ScreenRect{0, 0, static_cast<int>(w), static_cast<int>(h)};
    }

    std::expected<void, std::string> capture_shm(const ScreenRect& area, ScreenImage& into) {
        ::Display* d = display.get();
        const int screen = DefaultScreen(d);
        // The image is first made without data, just to learn bytes_per_line and so the size
        // needed. It gets a copy of the segment's description because ensure_segment() may replace
        // the segment; obdata and data are pointed at the real one only after that.
        XShmSegmentInfo info = segment;
        XImage* image =
            XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap, nullptr,
                            &info, static_cast<unsigned>(area.width), static_cast<unsigned>(area.height));
        if (image == nullptr) return std::unexpected(std::string("the X library cannot describe a shared image"));
        const std::size_t needed = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(area.height);
        if (auto ready = ensure_segment(needed); !ready) {
            XDestroyImage(image);
            return ready;
        }
        image->obdata = reinterpret_cast<char*>(&segment);
        image->data = segment.shmaddr;
        int code = Success;
        std::string text;
        {
            ErrorTrap trap(d);
            const Status status = XShmGetImage(d, display.root(), image, area.x, area.y, AllPlanes);
            // XShmGetImage waits for its reply, so an error is normally known by now. The extra
            // sync is for a failure that left none, and BadMatch stands in if there is still none,
            // so that a failed read never reaches convert().
            code = trap.error_code();
            if (status == 0 && code == Success) code = trap.sync();
            if (status == 0 && code == Success) code = BadMatch;
            text = code == Success ? std::string() : trap.error_text();
        }
        // The pixels are copied out here because the next capture writes over the same segment. On
        // failure `into` is left as it was.
        if (!lost && code == Success) convert(*image, into);
        image->data = nullptr;  // the segment is not the image's to free
        XDestroyImage(image);
        if (lost) return std::unexpected(std::string(kLostText));
        if (code != Success) return std::unexpected(fmt::format("the screen could not be read: {}", text));
        return {};
    }

    std::expected<void, std::string> capture_plain(const ScreenRect& area, ScreenImage& into) {
        ::Display* d = display.get();
        XImage* image = nullptr;
        std::string text;
        {
            ErrorTrap trap(d);
            image = XGetImage(d, display.root(), area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
            // Unlike the shared road, XGetImage allocates the image and its pixels anew for each
            // capture, and XDestroyImage frees both.
            if (image == nullptr) text = trap.sync() == Success ? std::string("refused") : trap.error_text();
        }
        if (lost) {
            if (image) XDestroyImage(image);
            return std::unexpected(std::string(kLostText));
        }
        if (image == nullptr) return std::unexpected(fmt::format("the screen could not be read: {}", text));
        convert(*image, into);
        XDestroyImage(image);
        return {};
    }
};

std::expected<std::unique_ptr<X11ScreenCapture>, std::string> X11ScreenCapture::open(std::string_view display,
                                                                                     CaptureTransport transport) {
    auto opened = Display::open(display);
    if (!opened) return std::unexpected(std::move(opened.error()));
    auto impl = std::make_unique<Impl>();
    impl->display = std::move(*opened);
    // Without this handler Xlib ends the process when the connection breaks. It keeps the flag's
    // address, which stays valid because Impl is on the heap and only the pointer to it moves.
    XSetIOErrorExitHandler(impl->display.get(), mark_lost, &impl->lost);
    // GetImage skips the probe, SharedMemory turns a failed probe into an error, and any other
    // choice falls back to XGetImage without reporting the reason.
    if (transport != CaptureTransport::GetImage) {
        std::string reason;
        if (!XShmQueryExtension(impl->display.get())) {
            reason = "the X server has no MIT-SHM extension";
        } else if (auto root = impl->root_size(); !root) {
            reason = root.error();
        } else if (auto ready = impl->ensure_segment(static_cast<std::size_t>(root->width) * root->height * 4); !ready) {
            // Attaching once proves the road; a remote display fails here.
            reason = ready.error();
        }
        impl->use_shm = reason.empty();
        if (!impl->use_shm && transport == CaptureTransport::SharedMemory) return std::unexpected(std::move(reason));
    }
    return std::unique_ptr<X11ScreenCapture>(new X11ScreenCapture(std::move(impl)));
}

X11ScreenCapture::X11ScreenCapture(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here, where Impl is complete, as unique_ptr needs in order to delete it.
X11ScreenCapture::~X11ScreenCapture() = default;

// Needs no lock: use_shm is written only in open(), before the object is handed out.
bool X11ScreenCapture::shared_memory() const { return impl_->use_shm; }

std::expected<ScreenRect, std::string> X11ScreenCapture::desktop() {
    std::lock_guard lock(impl_->mutex);
    return impl_->root_size();
}

std::expected<void, std::string> X11ScreenCapture::capture_into(const ScreenRect& area, ScreenImage& into) {
    std::lock_guard lock(impl_->mutex);
    auto root = impl_->root_size();
    if (!root) return std::unexpected(std::move(root.error()));
    if (area.width <= 0 || area.height <= 0)
        return std::unexpected(fmt::format("the area {}×{} is empty", area.width, area.height));
    // In 64 bits: x + width must not wrap.
    const long long right = static_cast<long long>(area.x) + area.width;
    const long long bottom = static_cast<long long>(area.y) + area.height;
    // The server refuses a read that leaves the screen, so the area is checked first. On a screen
    // 1920 wide, x 1900 with width 20 ends at 1920 and passes; width 21 is turned down.
    if (area.x < 0 || area.y < 0 || right > root->width || bottom > root->height)
        return std::unexpected(fmt::format("the area ({}, {}) {}×{} lies outside the screen of {}×{}", area.x, area.y,
                                           area.width, area.height, root->width, root->height));
    return impl_->use_shm ? impl_->capture_shm(area, into) : impl_->capture_plain(area, into);
}

// Failure is logged here and answered with null, so callers must test the result.
std::unique_ptr<ScreenCapture> make_screen_capture() {
    auto capture = X11ScreenCapture::open();
    if (!capture) {
        core::Logger::log(core::LogCategory::Error, fmt::format("The screen cannot be captured: {}", capture.error()));
        return nullptr;
    }
    return std::move(*capture);
}

}  // namespace velto::platform::linux::x11
