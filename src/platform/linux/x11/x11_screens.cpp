/*
 * Lists the monitors of an X display over a connection that is kept between calls. The first
 * successful open also settles whether RandR can be asked for monitors, and later calls reuse
 * both. A listing comes from RandR or, when that yields nothing, from the size of the root window,
 * and a returned list has at least one entry marked primary. A mutex serializes the calls, since
 * they share the connection.
 */
#include "platform/linux/x11/x11_screens.hpp"

#include <algorithm>
#include <mutex>

#include "platform/linux/x11/display.hpp"
// Xlib's macros come last.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace velto::platform::linux::x11 {

namespace {

class X11Screens final : public Screens {
public:
    explicit X11Screens(std::string name) : name_(std::move(name)) {}

    std::expected<std::vector<ScreenMonitor>, std::string> monitors() override {
        std::lock_guard lock(mutex_);
        // A failed open leaves display_ empty, so the next call tries again.
        if (!display_) {
            auto opened = Display::open(name_);
            if (!opened) return std::unexpected(opened.error());
            display_ = std::move(*opened);
            int event_base = 0, error_base = 0, major = 0, minor = 0;
            // Monitors are a RandR 1.5 request, so the version counts as well as the extension: a
            // 1.4 server takes the root window path below, 1.5 and 2.0 do not.
            has_monitors_ = XRRQueryExtension(display_.get(), &event_base, &error_base) != 0 &&
                            XRRQueryVersion(display_.get(), &major, &minor) != 0 &&
                            (major > 1 || (major == 1 && minor >= 5));
        }
        ::Display* d = display_.get();
        ErrorTrap trap(d);
        std::vector<ScreenMonitor> out;
        if (has_monitors_) {
            int n = 0;
            XRRMonitorInfo* list = XRRGetMonitors(d, display_.root(), True, &n);
            for (int i = 0; i < n; ++i) {
                // The sizes are signed in Xlib; clamping at 0 before the cast keeps a -1 from
                // becoming 4294967295.
                out.push_back(ScreenMonitor{list[i].x, list[i].y, static_cast<std::uint32_t>(std::max(list[i].width, 0)),
                                            static_cast<std::uint32_t>(std::max(list[i].height, 0)), list[i].primary != 0});
            }
            if (list != nullptr) XRRFreeMonitors(list);
        }
        if (out.empty()) {
            // No RandR, or every output off: the screen itself is the one monitor.
            XWindowAttributes root{};
            if (XGetWindowAttributes(d, display_.root(), &root) == 0)
                return std::unexpected("the root window cannot be read: " + trap.error_text());
            out.push_back(
                ScreenMonitor{0, 0, static_cast<std::uint32_t>(root.width), static_cast<std::uint32_t>(root.height), true});
        }
        // RandR may name no primary output; the desktop then treats the one at the origin
        // (else the first) as primary, and so does this list.
        if (std::none_of(out.begin(), out.end(), [](const ScreenMonitor& m) { return m.primary; })) {
            // The list has an entry by now, so front() is valid. Unflagged monitors at (1920, 0)
            // and (0, 0) make the second one primary.
            auto origin = std::find_if(out.begin(), out.end(), [](const ScreenMonitor& m) { return m.x == 0 && m.y == 0; });
            (origin != out.end() ? *origin : out.front()).primary = true;
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::string name_;
    Display display_;
    bool has_monitors_ = false;
};

}  // namespace

std::unique_ptr<Screens> create_screens(std::string display) { return std::make_unique<X11Screens>(std::move(display)); }

}  // namespace velto::platform::linux::x11
