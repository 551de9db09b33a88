#pragma once
// The screen of an X display, read on a connection of its own. On a local server the
// pixels come through one shared-memory segment (MIT-SHM) that the server writes into
// directly; where shared memory cannot be attached (a remote display, a server without the
// extension, a sandbox without System V memory) every capture goes through XGetImage, which
// carries the pixels over the socket. Either way the result is opaque BGRA.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen_capture.hpp"

namespace velto::platform::linux::x11 {

enum class CaptureTransport {
    Automatic,     // shared memory when it can be attached, else XGetImage
    SharedMemory,  // shared memory or fail (benchmarks and tests name the road they time)
    GetImage,      // XGetImage only
};

class X11ScreenCapture final : public ScreenCapture {
public:
    // `display` empty: $DISPLAY.
    static std::expected<std::unique_ptr<X11ScreenCapture>, std::string> open(
        std::string_view display = {}, CaptureTransport transport = CaptureTransport::Automatic);
    ~X11ScreenCapture() override;

    std::expected<ScreenRect, std::string> desktop() override;
    std::expected<void, std::string> capture_into(const ScreenRect& area, ScreenImage& into) override;

    // True when captures go through shared memory.
    bool shared_memory() const;

    struct Impl;

private:
    explicit X11ScreenCapture(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The screen of $DISPLAY, or null (with the reason logged) when it cannot be opened.
std::unique_ptr<ScreenCapture> make_screen_capture();

}  // namespace velto::platform::linux::x11
