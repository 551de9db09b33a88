#include "platform/linux/x11/xi2_capture.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
// The XKB protocol header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/thread.hpp"
#include "platform/linux/x11/display.hpp"
#include "platform/linux/x11/injected_input.hpp"

namespace velto::platform::linux::x11 {

namespace {

// The keymap of the core keyboard and the state of its modifiers and locks, on a connection
// of their own (libxkbcommon reads the server through XCB).
class Keymap {
public:
    static std::expected<std::unique_ptr<Keymap>, std::string> open(const std::string& display_name) {
        auto k = std::unique_ptr<Keymap>(new Keymap);
        k->conn_ = xcb_connect(display_name.empty() ? nullptr : display_name.c_str(), nullptr);
        if (xcb_connection_has_error(k->conn_))
            return std::unexpected(std::string("cannot open the X display for its keymap"));
        if (!xkb_x11_setup_xkb_extension(k->conn_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &k->event_base_, nullptr))
            return std::unexpected(std::string("the X server has no XKB extension"));
        k->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (k->context_ == nullptr) return std::unexpected(std::string("cannot make a keyboard context"));
        k->device_ = xkb_x11_get_core_keyboard_device_id(k->conn_);
        if (k->device_ < 0) return std::unexpected(std::string("the X server has no core keyboard"));
        if (!k->reload()) return std::unexpected(std::string("cannot read the X server's keymap"));
        k->open_compose();
        // Hear of layout changes (setxkbmap, a key remapped for typing) to read the keymap again.
        const auto events =
            static_cast<std::uint16_t>(XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY);
        xcb_xkb_select_events(k->conn_, static_cast<xcb_xkb_device_spec_t>(k->device_), events, 0, events, 0xff, 0xff,
                              nullptr);
        xcb_flush(k->conn_);
        return k;
    }

    ~Keymap() {
        if (compose_state_ != nullptr) xkb_compose_state_unref(compose_state_);
        if (compose_table_ != nullptr) xkb_compose_table_unref(compose_table_);
        if (state_ != nullptr) xkb_state_unref(state_);
        if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
        if (context_ != nullptr) xkb_context_unref(context_);
        if (conn_ != nullptr) xcb_disconnect(conn_);
    }

    int fd() const { return xcb_get_file_descriptor(conn_); }
    bool lost() const { return xcb_connection_has_error(conn_) != 0; }

    // Reads what the server sent on this connection; a new layout replaces the keymap.
    void drain() {
        bool changed = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
            if ((e->response_type & 0x7f) == event_base_) {
                const std::uint8_t xkb_type = e->pad0;
                if (xkb_type == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkb_type == XCB_XKB_MAP_NOTIFY) changed = true;
            }
            std::free(e);
        }
        if (changed) reload();
    }

    // What the key types now, and the keysym of its first level in the current layout.
    std::pair<std::string, std::uint32_t> describe(unsigned keycode) const {
        char text[64] = {};
        xkb_state_key_get_utf8(state_, keycode, text, sizeof text);
        const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
        const xkb_keysym_t* syms = nullptr;
        std::uint32_t base = 0;
        if (layout != XKB_LAYOUT_INVALID && xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, 0, &syms) > 0)
            base = syms[0];
        return {text, base};
    }

    // What a press of the key types, through the dead keys and compose sequences of the user's
    // locale as applications see them: a dead circumflex types nothing and the "e" after it
    // types "ê". Call it once for each press, before the state takes the key.
    std::string typed(unsigned keycode, std::string plain) {
        if (compose_state_ == nullptr) return plain;
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, keycode);
        if (xkb_compose_state_feed(compose_state_, sym) != XKB_COMPOSE_FEED_ACCEPTED) return plain;  // a modifier
        switch (xkb_compose_state_get_status(compose_state_)) {
            case XKB_COMPOSE_COMPOSING: return {};
            case XKB_COMPOSE_COMPOSED: {
                char text[64] = {};
                xkb_compose_state_get_utf8(compose_state_, text, sizeof text);
                xkb_compose_state_reset(compose_state_);
                return text;
            }
            case XKB_COMPOSE_CANCELLED:
                // No sequence goes on this way: the key types what it types on its own.
                xkb_compose_state_reset(compose_state_);
                return plain;
            case XKB_COMPOSE_NOTHING: break;
        }
        return plain;
    }

    void update(unsigned keycode, bool down) { xkb_state_update_key(state_, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP); }

private:
    Keymap() = default;

    // The compose table of the locale text is typed in; without one (no locale data installed)
    // dead keys type nothing, as they did before.
    void open_compose() {
        const char* locale = nullptr;
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(name);
            if (value != nullptr && *value != '\0') {
                locale = value;
                break;
            }
        }
        for (const char* candidate : {locale, "en_US.UTF-8"}) {
            if (candidate == nullptr) continue;
            compose_table_ = xkb_compose_table_new_from_locale(context_, candidate, XKB_COMPOSE_COMPILE_NO_FLAGS);
            if (compose_table_ != nullptr) break;
        }
        if (compose_table_ != nullptr) compose_state_ = xkb_compose_state_new(compose_table_, XKB_COMPOSE_STATE_NO_FLAGS);
    }

    bool reload() {
        xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, conn_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap == nullptr) return false;
        xkb_state* state = xkb_x11_state_new_from_device(keymap, conn_, device_);
        if (state == nullptr) {
            xkb_keymap_unref(keymap);
            return false;
        }
        // A new layout read while keys are being worked through: the server's modifiers are
        // those of now, events behind us may have come before them, so the modifiers and
        // locks we followed stay (a Shift held now must not raise the letters typed before it).
        if (state_ != nullptr) {
            xkb_state_update_mask(state, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                  xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                  xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                  xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_DEPRESSED),
                                  xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_LATCHED),
                                  xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_LOCKED));
            xkb_state_unref(state_);
        }
        if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
        keymap_ = keymap;
        state_ = state;
        return true;
    }

    xcb_connection_t* conn_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* compose_table_ = nullptr;
    xkb_compose_state* compose_state_ = nullptr;
    std::int32_t device_ = -1;
    std::uint8_t event_base_ = 0;
};

class Session final : public CaptureSession {
public:
    Session(Display display, int opcode, std::unique_ptr<Keymap> keymap, CaptureSink sink, std::string name)
        : display_(std::move(display)),
          opcode_(opcode),
          keymap_(std::move(keymap)),
          sink_(std::move(sink)),
          name_(std::move(name)) {
        flag_lost_connection(display_, lost_);
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }

    std::expected<void, std::string> run() {
        if (wake_ < 0) return std::unexpected(std::string("cannot make the capture's wake-up descriptor"));
        auto thread = core::Thread::start({0, "input-capture"}, [this] { loop(); });
        if (!thread) return std::unexpected(thread.error());
        thread_ = std::move(*thread);
        return {};
    }

    ~Session() override {
        if (wake_ >= 0) {
            const std::uint64_t one = 1;
            (void)!write(wake_, &one, sizeof one);
        }
        if (thread_.joinable()) thread_.join();
        if (wake_ >= 0) close(wake_);
        if (lost_.load()) {
            abandon_lost_connection(std::move(display_));
        }
    }

private:
    void loop() {
        ::Display* d = display_.get();
        for (;;) {
            pollfd fds[3] = {{ConnectionNumber(d), POLLIN, 0}, {keymap_->fd(), POLLIN, 0}, {wake_, POLLIN, 0}};
            // Xlib may already hold read events in its queue: only wait when it holds none.
            const int timeout = XEventsQueued(d, QueuedAlready) > 0 ? 0 : -1;
            if (poll(fds, 3, timeout) < 0 && errno != EINTR) return end("the capture could not wait for input");
            if (fds[2].revents != 0) return;  // the recording is over
            if (fds[1].revents != 0) keymap_->drain();
            read_events();
            if (lost_.load() || keymap_->lost())
                return end(
                    fmt::format("the X display \"{}\" went away", name_.empty() ? XDisplayName(nullptr) : name_.c_str()));
        }
    }

    void end(const std::string& why) {
        if (sink_.ended) sink_.ended(why);
    }

    void read_events() {
        ::Display* d = display_.get();
        bool moved = false;
        while (!lost_.load() && XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            XGenericEventCookie* cookie = &ev.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode_ || !XGetEventData(d, cookie)) continue;
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            if (cookie->evtype == XI_RawMotion) {
                if (!take_injected(InjectedKind::Motion, 0)) moved = true;
            } else {
                // The pointer's place before a button or key that came after it.
                if (moved) deliver_position();
                moved = false;
                handle(cookie->evtype, *raw);
            }
            XFreeEventData(d, cookie);
        }
        if (moved && !lost_.load()) deliver_position();
    }

    void handle(int type, const XIRawEvent& raw) {
        const unsigned detail = static_cast<unsigned>(raw.detail);
        CapturedInput in;
        switch (type) {
            case XI_RawKeyPress:
            case XI_RawKeyRelease: {
                keymap_->drain();
                const bool down = type == XI_RawKeyPress;
                const bool repeat = down && (raw.flags & XIKeyRepeat) != 0;
                auto [text, base] = keymap_->describe(detail);
                if (down && !repeat) text = keymap_->typed(detail, std::move(text));
                // The state follows every key, ours included, so the next one types true.
                if (!repeat) keymap_->update(detail, down);
                if (take_injected(down ? InjectedKind::KeyDown : InjectedKind::KeyUp, detail)) return;
                in.kind = down ? CapturedInput::Kind::KeyDown : CapturedInput::Kind::KeyUp;
                in.code = detail;
                in.base_keysym = base;
                in.text = std::move(text);
                break;
            }
            case XI_RawButtonPress:
            case XI_RawButtonRelease: {
                const bool down = type == XI_RawButtonPress;
                if (take_injected(down ? InjectedKind::ButtonDown : InjectedKind::ButtonUp, detail)) return;
                if (detail >= 4 && detail <= 7) {
                    if (!down) return;  // one notch per press
                    in.kind = CapturedInput::Kind::Wheel;
                    in.dy = detail == 4 ? -1 : detail == 5 ? 1 : 0;
                    in.dx = detail == 6 ? -1 : detail == 7 ? 1 : 0;
                    break;
                }
                // A pointer moved without a device motion (warped by a program) has sent no
                // motion to follow: read its place, so the press is where the pointer is.
                if (down) deliver_position();
                in.kind = down ? CapturedInput::Kind::ButtonDown : CapturedInput::Kind::ButtonUp;
                in.code = detail;
                break;
            }
            default: return;
        }
        sink_.input(in);
    }

    void deliver_position() {
        ::Display* d = display_.get();
        ::Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(d, display_.root(), &root, &child, &x, &y, &wx, &wy, &mask) || lost_.load()) return;
        if (last_ && last_->first == x && last_->second == y) return;
        last_ = std::pair{x, y};
        CapturedInput in;
        in.kind = CapturedInput::Kind::Motion;
        in.x = x;
        in.y = y;
        sink_.input(in);
    }

    Display display_;
    int opcode_;
    std::unique_ptr<Keymap> keymap_;
    CaptureSink sink_;
    std::string name_;
    std::atomic<bool> lost_{false};
    int wake_ = -1;
    core::Thread thread_;
    std::optional<std::pair<int, int>> last_;
};

class XI2Capture final : public InputCapture {
public:
    explicit XI2Capture(std::string name) : name_(std::move(name)) {}

    std::expected<std::unique_ptr<CaptureSession>, std::string> start(CaptureSink sink) override {
        auto opened = Display::open(name_);
        if (!opened) return std::unexpected(opened.error());
        ::Display* d = opened->get();
        int opcode = 0, event = 0, error = 0;
        if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &error))
            return std::unexpected(std::string("the X server has no XInput extension"));
        int major = 2, minor = 0;
        if (XIQueryVersion(d, &major, &minor) != Success)
            return std::unexpected(std::string("the X server's XInput extension is older than 2.0"));
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion})
            XISetMask(bits, type);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        {
            ErrorTrap trap(d);
            XISelectEvents(d, opened->root(), &mask, 1);
            if (trap.sync() != Success)
                return std::unexpected("the X server refused to report raw input: " + trap.error_text());
        }
        auto keymap = Keymap::open(name_);
        if (!keymap) return std::unexpected(keymap.error());
        auto session = std::make_unique<Session>(std::move(*opened), opcode, std::move(*keymap), std::move(sink), name_);
        if (auto running = session->run(); !running) return std::unexpected(running.error());
        return session;
    }

private:
    std::string name_;
};

}  // namespace

std::unique_ptr<InputCapture> create_input_capture(std::string display_name) {
    return std::make_unique<XI2Capture>(std::move(display_name));
}

}  // namespace velto::platform::linux::x11
