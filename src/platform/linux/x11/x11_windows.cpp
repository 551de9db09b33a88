/*
 * Moves, sizes, restacks, maximizes, iconifies and focuses windows over Xlib. Most public methods
 * hand a lambda to with_window, which takes the lock, gets a connection, checks that the window
 * exists, learns what the window manager supports and runs the lambda under an error trap. The
 * lambda chooses between an EWMH message to the root and a direct Xlib request, then calls finish
 * so that errors arrive while the trap still stands. screen_size and toggle_showing_desktop
 * concern the root and do the locking and connecting themselves. The display, atom cache, lost
 * flag and supported list are shared between calls under one mutex.
 */
#include "platform/linux/x11/x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/x11/display.hpp"

namespace velto::platform::linux::x11 {

namespace {

// EWMH: a request from a pager or a similar tool acting for the user, which window managers
// honour without their focus-stealing rules.
constexpr long kSourcePager = 2;
// Actions for the first data item of a _NET_WM_STATE message.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
constexpr long kRestackAbove = 0;  // Above
constexpr long kRestackBelow = 1;  // Below
// Compared with the first item of the WM_STATE property.
constexpr long kIconicState = 3;   // ICCCM WM_STATE

// Widths of the frame's four sides in pixels. The field order is that of _NET_FRAME_EXTENTS, and
// extents_of fills the struct by position, so the fields must not be reordered.
struct Extents {
    long left = 0, right = 0, top = 0, bottom = 0;
};

// What one call knows of the window manager: nothing when none runs.
struct Manager {
    bool running = false;
    // Atoms from _NET_SUPPORTED. While this is empty, supports() is false for every atom and
    // callers take their direct Xlib branch.
    std::vector<::Atom> supported;
    bool supports(::Atom a) const { return std::ranges::find(supported, a) != supported.end(); }
};

class X11Windows final : public Windows {
public:
    // Only stores the name; connection() opens the display when a method first needs it.
    explicit X11Windows(std::string display_name) : name_(std::move(display_name)) {}

    WindowResult restore(WindowId window) override {
        return with_window(window, [&](Session& s) -> WindowResult {
            const bool iconic = is_iconic_on(s);
            // An unmapped window is either iconic, by its WM_STATE, or withdrawn. Both flags come
            // from the state before any request below, because s.attributes is not read again.
            const bool withdrawn = s.attributes.map_state == IsUnmapped && !iconic;
            if (s.wm.running) {
                // Mapping is how ICCCM takes a window out of the iconic state. It comes before the
                // state message and the activation, which are meant for a managed window.
                if (iconic || withdrawn) XMapWindow(s.d, s.w);
                if (s.wm.supports(atom(s, "_NET_WM_STATE"))) set_maximized(s, kStateRemove);
                if (iconic && s.wm.supports(atom(s, "_NET_ACTIVE_WINDOW"))) activate(s);
            } else if (s.attributes.map_state == IsUnmapped) {
                XMapRaised(s.d, s.w);
            }
            if (auto sent = finish(s); !sent) return sent;
            if (withdrawn) return std::unexpected(fmt::format("the window {} was not shown", id_text(window)));
            return {};
        });
    }

    WindowResult maximize(WindowId window) override {
        return with_window(window, [&](Session& s) -> WindowResult {
            const bool iconic = is_iconic_on(s);
            const bool withdrawn = s.attributes.map_state == IsUnmapped && !iconic;
            if (s.wm.running && s.wm.supports(atom(s, "_NET_WM_STATE"))) {
                if (iconic || withdrawn) XMapWindow(s.d, s.w);
                set_maximized(s, kStateAdd);
                if (s.wm.supports(atom(s, "_NET_ACTIVE_WINDOW"))) activate(s);
            } else {
                // This branch also serves a running manager that does not list _NET_WM_STATE. The
                // window is then sized to the whole root, with no allowance for panels.
                XWindowAttributes root{};
                XGetWindowAttributes(s.d, s.root, &root);
                const int bw = s.attributes.border_width;
                // X draws the border outside the width and height, so both sides are taken off: a
                // 1920 by 1080 root and a border of 2 give 1916 by 1076. The floor of 1 keeps a
                // negative result from turning into a huge unsigned size, and X refuses a size of
                // zero.
                XMoveResizeWindow(s.d, s.w, 0, 0, static_cast<unsigned>(std::max(1, root.width - 2 * bw)),
                                  static_cast<unsigned>(std::max(1, root.height - 2 * bw)));
                XMapRaised(s.d, s.w);
            }
            if (auto sent = finish(s); !sent) return sent;
            if (withdrawn) return std::unexpected(fmt::format("the window {} was not shown", id_text(window)));
            return {};
        });
    }

    WindowResult iconify(WindowId window) override {
        return with_window(window, [&](Session& s) -> WindowResult {
            // Iconifying is the window manager's business (ICCCM WM_CHANGE_STATE): without
            // one there is nowhere for the window to go.
            if (!s.wm.running) return std::unexpected(std::string("no window manager runs to iconify the window"));
            XIconifyWindow(s.d, s.w, DefaultScreen(s.d));
            return finish(s);
        });
    }

    std::expected<bool, std::string> is_iconic(WindowId window) override {
        // with_window passes back only success or failure, so the answer leaves the lambda through
        // this captured local.
        bool iconic = false;
        auto done = with_window(
            window,
            [&](Session& s) -> WindowResult {
                // Needs only the window's own WM_STATE property, hence the false below, which
                // saves the round trips that look for a window manager.
                iconic = is_iconic_on(s);
                return {};
            },
            false);
        if (!done) return std::unexpected(done.error());
        return iconic;
    }

    std::expected<WindowRect, std::string> frame_rect(WindowId window) override {
        WindowRect rect;
        auto done = with_window(window, [&](Session& s) -> WindowResult {
            int x = 0, y = 0;
            ::Window child = 0;
            // Translates the client's origin, which lies inside its border, to root coordinates.
            // Asking the server works however deeply the manager has nested the window in its
            // frame; the window's own x and y are relative to its parent.
            if (!XTranslateCoordinates(s.d, s.w, s.root, 0, 0, &x, &y, &child))
                return std::unexpected(std::string("the window is on another screen"));
            const Extents e = extents_of(s);
            // With the origin at (105, 130), extents of 5 left, 5 right, 30 top and 5 bottom, and
            // an 800 by 600 client without a border, the frame is at (100, 100) and measures 810
            // by 635.
            rect.left = x - static_cast<int>(e.left);
            rect.top = y - static_cast<int>(e.top);
            rect.width = s.attributes.width + static_cast<int>(e.left + e.right);
            rect.height = s.attributes.height + static_cast<int>(e.top + e.bottom);
            return finish(s);
        });
        if (!done) return std::unexpected(done.error());
        return rect;
    }

    WindowResult move(WindowId window, int x, int y) override {
        return with_window(window, [&](Session& s) -> WindowResult {
            if (s.wm.running && s.wm.supports(atom(s, "_NET_MOVERESIZE_WINDOW"))) {
                // North-west gravity: (x, y) is the frame's outer top-left corner.
                send_to_root(s, atom(s, "_NET_MOVERESIZE_WINDOW"),
                             NorthWestGravity | (1L << 8) | (1L << 9) | (kSourcePager << 12), x, y, 0, 0);
            } else {
                // A configure request is read the same way (ICCCM, north-west gravity), and
                // with no window manager the border is the frame.
                XMoveWindow(s.d, s.w, x, y);
            }
            return finish(s);
        });
    }

    WindowResult resize(WindowId window, const WindowRect& frame) override {
        return with_window(window, [&](Session& s) -> WindowResult {
            // The same extents that frame_rect adds, so a rectangle read there and passed here
            // asks for the same client size: 810 by 635 with sides of 5, 5, 30 and 5 gives 800 by
            // 600. A frame smaller than its decorations gives 1.
            const Extents e = extents_of(s);
            // The requests size the client window; the frame adds its decorations.
            const int width = std::max(1, frame.width - static_cast<int>(e.left + e.right));
            const int height = std::max(1, frame.height - static_cast<int>(e.top + e.bottom));
            if (s.wm.running && s.wm.supports(atom(s, "_NET_MOVERESIZE_WINDOW"))) {
                // The first item packs three things: gravity in the low byte, bits 8 to 11 saying
                // that x, y, width and height are all present, and the source from bit 12.
                // Together they make 0x2F01; move sets only bits 8 and 9 and sends 0x2301.
                send_to_root(s, atom(s, "_NET_MOVERESIZE_WINDOW"), NorthWestGravity | (0xFL << 8) | (kSourcePager << 12),
                             frame.left, frame.top, width, height);
            } else {
                XMoveResizeWindow(s.d, s.w, frame.left, frame.top, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
            }
            return finish(s);
        });
    }

    WindowResult raise_and_activate(WindowId window) override {
        return with_window(window, [&](Session& s) -> WindowResult {
            if (s.wm.running) {
                if (s.wm.supports(atom(s, "_NET_RESTACK_WINDOW")))
                    send_to_root(s, atom(s, "_NET_RESTACK_WINDOW"), kSourcePager, 0, kRestackAbove, 0, 0, s.w);
                else XRaiseWindow(s.d, s.w);
                // Without the activation message the focus is set directly, and only on a viewable
                // window, since the server answers XSetInputFocus on any other with BadMatch.
                if (s.wm.supports(atom(s, "_NET_ACTIVE_WINDOW"))) activate(s);
                else if (s.attributes.map_state == IsViewable) XSetInputFocus(s.d, s.w, RevertToPointerRoot, CurrentTime);
                return finish(s);
            }
            XMapRaised(s.d, s.w);
            // Waits until the server has handled the map, so that the focus request below does not
            // depend on a window still unmapped.
            if (auto sent = finish(s); !sent) return sent;
            // Only a viewable window can take the focus; the map above has made it one.
            ErrorTrap focus(s.d);
            XSetInputFocus(s.d, s.w, RevertToPointerRoot, CurrentTime);
            focus.sync();
            return {};
        });
    }

    WindowResult lower(WindowId window) override {
        return with_window(window, [&](Session& s) -> WindowResult {
            if (s.wm.running && s.wm.supports(atom(s, "_NET_RESTACK_WINDOW")))
                send_to_root(s, atom(s, "_NET_RESTACK_WINDOW"), kSourcePager, 0, kRestackBelow, 0, 0, s.w);
            else XLowerWindow(s.d, s.w);
            return finish(s);
        });
    }

    std::expected<ScreenSize, std::string> screen_size() override {
        std::lock_guard lock(mutex_);
        auto d = connection();
        if (!d) return std::unexpected(d.error());
        XWindowAttributes root{};
        ErrorTrap trap(*d);
        const bool read = XGetWindowAttributes(*d, DefaultRootWindow(*d), &root) != 0;
        // Tested before the read result, so that a dead connection is reported as such and not as
        // an unreadable root.
        if (lost_.load()) return std::unexpected(lost_text());
        if (!read) return std::unexpected(std::string("the root window cannot be read"));
        return ScreenSize{root.width, root.height};
    }

    WindowResult toggle_showing_desktop() override {
        std::lock_guard lock(mutex_);
        auto d = connection();
        if (!d) return std::unexpected(d.error());
        // No client window is involved, so the root fills both window fields and the attributes
        // stay empty.
        Session s{*d, DefaultRootWindow(*d), DefaultRootWindow(*d), {}, manager(*d)};
        if (!s.wm.running) return std::unexpected(std::string("no window manager runs"));
        const ::Atom showing = atom(s, "_NET_SHOWING_DESKTOP");
        if (!s.wm.supports(showing)) return std::unexpected(std::string("the window manager has no show-desktop mode"));
        const auto now = cardinals(s.d, s.root, showing, XA_CARDINAL);
        // An unset or empty property counts as not showing, so the first toggle then asks for the
        // desktop to be shown.
        const bool shown = now && !now->empty() && (*now)[0] != 0;
        send_to_root(s, showing, shown ? 0 : 1, 0, 0, 0, 0, s.root);
        return finish(s);
    }

private:
    // State of a single call, built under the lock. The attributes are a snapshot from before the
    // work and do not follow its requests.
    struct Session {
        ::Display* d;
        ::Window root;
        ::Window w;
        XWindowAttributes attributes;
        Manager wm;
    };

    static std::string id_text(WindowId id) { return fmt::format("0x{:08X}", id); }

    // Runs `work` on the window under one error trap, once the window is known to exist.
    // `manager_needed`: whether the work needs to know the window manager.
    template <class F>
    WindowResult with_window(WindowId window, F&& work, bool manager_needed = true) {
        // X ids fit in 32 bits; a larger number would be cut to another window's id on the wire.
        if (window == 0 || window > std::numeric_limits<std::uint32_t>::max())
            return std::unexpected(fmt::format("no window {}", id_text(window)));
        // Held for the whole call, since the connection, atoms and supported list are shared. The
        // mutex is not recursive, so work passed in may use the private helpers but must not call
        // a public method.
        std::lock_guard lock(mutex_);
        auto d = connection();
        if (!d) return std::unexpected(d.error());
        Session s{*d, DefaultRootWindow(*d), static_cast<::Window>(window), {}, {}};
        {
            // A request with a reply: its error, if any, has arrived with it.
            ErrorTrap trap(s.d);
            const bool exists = XGetWindowAttributes(s.d, s.w, &s.attributes) != 0;
            // A lost connection also makes the read fail, so it is ruled out before the window is
            // called missing.
            if (lost_.load()) return std::unexpected(lost_text());
            if (!exists || trap.error_code() != Success)
                return std::unexpected(fmt::format("no window {}", id_text(window)));
        }
        if (manager_needed) s.wm = manager(s.d);
        // The window can still vanish after the check above. This second trap collects errors from
        // the work itself, and its scope lasts until they have been read below.
        ErrorTrap trap(s.d);
        WindowResult result = work(s);
        (void)finish(s);
        if (lost_.load()) return std::unexpected(lost_text());
        // A failure text from the work is kept, as it says more than the X error. The trap decides
        // only when the work reported success.
        if (result && trap.error_code() != Success)
            return std::unexpected(
                fmt::format("the X server refused a request on {}: {}", id_text(window), trap.error_text()));
        return result;
    }

    // Sends what is queued and waits until the server has handled it (no round trip when
    // the last request was one with a reply).
    WindowResult finish(Session& s) {
        // NextRequest minus one is the serial of the last request issued. If that is 41 and the
        // server is known to have processed 39, a sync is needed; if 41 is known to be processed,
        // its errors have already come in. X errors stay in the caller's trap, and only a lost
        // connection fails here.
        if (NextRequest(s.d) - 1 != LastKnownRequestProcessed(s.d)) XSync(s.d, False);
        if (lost_.load()) return std::unexpected(lost_text());
        return {};
    }

    // Asked within a session, as every request of this back end is; the cache needs no more of it.
    ::Atom atom(Session&, std::string_view name) { return atoms_->get(name); }

    // The window manager, when one runs: its check window names itself (EWMH), so a stale
    // property left by one that has gone does not count.
    Manager manager(::Display* d) {
        Manager m;
        const ::Window root = DefaultRootWindow(d);
        const auto check = cardinals(d, root, atoms_->get("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
        if (!check || check->empty()) return m;
        const auto self =
            cardinals(d, static_cast<::Window>((*check)[0]), atoms_->get("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
        // A destroyed check window makes the second read come back absent, and a reused id would
        // not name itself. Either way m is returned with running false.
        if (!self || self->empty() || (*self)[0] != (*check)[0]) return m;
        m.running = true;
        // What a window manager supports is read once per check window: a new window
        // manager makes a new one.
        if (supported_for_ != (*check)[0]) {
            supported_.clear();
            if (auto list = cardinals(d, root, atoms_->get("_NET_SUPPORTED"), XA_ATOM)) {
                for (unsigned long a : *list) supported_.push_back(static_cast<::Atom>(a));
            }
            supported_for_ = (*check)[0];
        }
        m.supported = supported_;
        return m;
    }

    // A 32-bit list property (read as longs, as Xlib hands them), absent when not set, of
    // another type, or on a window that has gone.
    static std::optional<std::vector<unsigned long>> cardinals(::Display* d, ::Window w, ::Atom property, ::Atom type) {
        // A trap of its own keeps an error from this read, such as a window that has just gone,
        // apart from the caller's requests; the caller simply gets no value.
        ErrorTrap trap(d);
        ::Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so at most 4096 items are returned. On a type mismatch
        // the call still succeeds but hands over no items, hence the test of the actual type
        // below.
        const int status = XGetWindowProperty(d, w, property, 0, 4096, False, type, &actual, &format, &count, &after, &data);
        std::optional<std::vector<unsigned long>> out;
        if (status == Success && trap.error_code() == Success && data != nullptr && actual == type && format == 32) {
            // Xlib stores each format 32 item in a long, 8 bytes wide on 64-bit Linux, so stepping
            // through the data as 32-bit integers would misread it. A property that is set but
            // empty gives an empty vector, which callers test for separately.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            out.emplace(values, values + count);
        }
        // Outside the test above because Xlib can allocate data for a value that is then rejected.
        if (data != nullptr) XFree(data);
        return out;
    }

    bool is_iconic_on(Session& s) {
        const ::Atom wm_state = atom(s, "WM_STATE");
        // The WM_STATE property has the type WM_STATE as well, so one atom serves for both
        // arguments.
        const auto state = cardinals(s.d, s.w, wm_state, wm_state);
        return state && !state->empty() && static_cast<long>((*state)[0]) == kIconicState;
    }

    Extents extents_of(Session& s) {
        Extents e;
        if (s.wm.running) {
            if (auto v = cardinals(s.d, s.w, atom(s, "_NET_FRAME_EXTENTS"), XA_CARDINAL); v && v->size() >= 4) {
                e = {static_cast<long>((*v)[0]), static_cast<long>((*v)[1]), static_cast<long>((*v)[2]),
                     static_cast<long>((*v)[3])};
            }
        }
        // Added with or without a manager. With none, or with no _NET_FRAME_EXTENTS set, the
        // border alone is the frame.
        const long bw = s.attributes.border_width;
        e.left += bw;
        e.right += bw;
        e.top += bw;
        e.bottom += bw;
        return e;
    }

    // The event is delivered to the root, where the window manager listens, while its window field
    // names the window concerned: s.w unless `about` is given. The five longs mean whatever the
    // message type defines.
    void send_to_root(Session& s, ::Atom type, long l0, long l1, long l2, long l3, long l4, ::Window about = 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = s.d;
        event.xclient.window = about != 0 ? about : s.w;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = l0;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(s.d, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    void set_maximized(Session& s, long action) {
        // One message carries both atoms, so the manager changes height and width together.
        send_to_root(s, atom(s, "_NET_WM_STATE"), action, static_cast<long>(atom(s, "_NET_WM_STATE_MAXIMIZED_VERT")),
                     static_cast<long>(atom(s, "_NET_WM_STATE_MAXIMIZED_HORZ")), kSourcePager, 0);
    }

    void activate(Session& s) { send_to_root(s, atom(s, "_NET_ACTIVE_WINDOW"), kSourcePager, CurrentTime, 0, 0, 0); }

    std::expected<::Display*, std::string> connection() {
        // A lost display is dropped here, on the next call, and not where the loss was noticed.
        // The atoms go first because their cache was built on that display, and supported_for_ is
        // zeroed because a new server may give out the same check window id again.
        if (display_ && lost_.load()) {
            atoms_.reset();
            supported_for_ = 0;
            display_ = Display();
        }
        if (!display_) {
            auto opened = Display::open(name_);
            // display_ is still empty at this point, so the next call tries to open it again.
            if (!opened) return std::unexpected(opened.error());
            // Cleared before the new connection is tied to the flag, so that a loss flagged from
            // then on is not wiped out.
            lost_ = false;
            flag_lost_connection(*opened, lost_);
            display_ = std::move(*opened);
            atoms_ = std::make_unique<AtomCache>(display_.get());
        }
        return display_.get();
    }

    std::string lost_text() const {
        // With no name given, the text shows the word $DISPLAY itself, not the variable's value.
        return fmt::format("the connection to the X display \"{}\" was lost", name_.empty() ? "$DISPLAY" : name_);
    }

    std::mutex mutex_;
    std::string name_;
    Display display_;
    // Declared after display_, so it is destroyed first and does not outlive the connection it was
    // built on.
    std::unique_ptr<AtomCache> atoms_;
    std::atomic<bool> lost_{false};
    // Check window whose list supported_ holds; 0 means that none has been read on this
    // connection.
    unsigned long supported_for_ = 0;
    std::vector<::Atom> supported_;
};

}  // namespace

// Succeeds even where no X server can be reached; the failure then comes from the first method
// that needs the connection.
std::unique_ptr<Windows> create_x11_windows(std::string display_name) {
    return std::make_unique<X11Windows>(std::move(display_name));
}

}  // namespace velto::platform::linux::x11
