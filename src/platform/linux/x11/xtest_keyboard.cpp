#include "platform/linux/x11/xtest_keyboard.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/x11/display.hpp"
#include "platform/linux/x11/injected_input.hpp"

namespace velto::platform::linux::x11 {

namespace {

std::string describe_keysym(KeySym key) {
    if (const char* name = XKeysymToString(static_cast<::KeySym>(key)); name != nullptr) return fmt::format("\"{}\"", name);
    return fmt::format("{:#x}", key);
}

class XTestKeyboard final : public Keyboard {
public:
    explicit XTestKeyboard(std::string display_name) : name_(std::move(display_name)) {}

    ~XTestKeyboard() override {
        std::lock_guard lock(mutex_);
        release_all();
        restore_spares();
    }

    InputResult press(KeySym key) override {
        std::lock_guard lock(mutex_);
        auto d = connection();
        if (!d) return std::unexpected(d.error());
        auto code = keycode_for(*d, key);
        if (!code) return std::unexpected(code.error());
        if (auto sent = send(*d, *code, true); !sent) {
            // A press the server refused may still have gone down before the error.
            send(*d, *code, false);
            return sent;
        }
        auto it = std::ranges::find_if(held_, [&](const Held& h) { return h.key == key; });
        if (it == held_.end()) held_.push_back({key, *code});
        return {};
    }

    InputResult release(KeySym key) override {
        std::lock_guard lock(mutex_);
        auto d = connection();
        if (!d) return std::unexpected(d.error());
        unsigned code = 0;
        if (auto it = std::ranges::find_if(held_, [&](const Held& h) { return h.key == key; }); it != held_.end()) {
            code = it->code;
            held_.erase(it);
        } else if (auto mapped = existing_keycode(*d, key)) {
            code = *mapped;
        } else {
            // Nothing gives this keysym, so nothing of it can be down.
            return {};
        }
        return send(*d, code, false);
    }

    void release_held() override {
        std::lock_guard lock(mutex_);
        release_all();
    }

    std::expected<std::vector<KeySym>, std::string> release_if_down(std::span<const KeySym> keys) override {
        std::lock_guard lock(mutex_);
        auto d = connection();
        if (!d) return std::unexpected(d.error());
        char keymap[32] = {};
        XQueryKeymap(*d, keymap);
        int min = 0, max = 0;
        XDisplayKeycodes(*d, &min, &max);
        int per = 0;
        ::KeySym* mapping = XGetKeyboardMapping(*d, static_cast<::KeyCode>(min), max - min + 1, &per);
        if (mapping == nullptr) return std::unexpected(std::string("the X server did not give the keyboard mapping"));
        std::vector<KeySym> released;
        std::optional<std::string> failure;
        for (KeySym key : keys) {
            bool was_down = false;
            for (int code = min; code <= max; ++code) {
                if ((keymap[code / 8] & (1 << (code % 8))) == 0) continue;
                const ::KeySym* syms = mapping + static_cast<std::ptrdiff_t>(code - min) * per;
                if (std::find(syms, syms + per, static_cast<::KeySym>(key)) == syms + per) continue;
                if (auto sent = send(*d, static_cast<unsigned>(code), false); !sent) failure = sent.error();
                was_down = true;
            }
            if (was_down) released.push_back(key);
            std::erase_if(held_, [&](const Held& h) { return h.key == key; });
        }
        XFree(mapping);
        if (failure) return std::unexpected(*failure);
        return released;
    }

private:
    struct Held {
        KeySym key;
        unsigned code;
    };
    struct Spare {
        unsigned code;
        KeySym key = 0;  // 0: not mapped by us at the moment
    };

    std::expected<::Display*, std::string> connection() {
        if (display_ && lost_.load()) {
            // The server that held our keys is gone, and so are the keys.
            held_.clear();
            spares_.clear();
            spares_found_ = false;
            display_ = Display();
        }
        if (!display_) {
            auto opened = Display::open(name_);
            if (!opened) return std::unexpected(opened.error());
            int event_base = 0, error_base = 0, major = 0, minor = 0;
            if (!XTestQueryExtension(opened->get(), &event_base, &error_base, &major, &minor)) {
                return std::unexpected(
                    fmt::format("the X display \"{}\" has no XTEST extension", DisplayString(opened->get())));
            }
            lost_ = false;
            flag_lost_connection(*opened, lost_);
            display_ = std::move(*opened);
        }
        ::Display* d = display_.get();
        // Keep Xlib's copy of the layout current: the user may switch layouts while we run,
        // and the server tells every client through MappingNotify.
        while (!lost_.load() && XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
        }
        if (lost_.load()) return std::unexpected(lost_text());
        return d;
    }

    std::string lost_text() const {
        return fmt::format("the X display \"{}\" went away", name_.empty() ? XDisplayName(nullptr) : name_.c_str());
    }

    // The keycode that gives `key` with no modifier, or the spare we mapped to it.
    std::optional<unsigned> existing_keycode(::Display* d, KeySym key) {
        for (const Spare& s : spares_) {
            if (s.key == key) return s.code;
        }
        unsigned code = XKeysymToKeycode(d, static_cast<::KeySym>(key));
        if (code != 0 && XLookupKeysym(&probe(d, code), 0) == static_cast<::KeySym>(key)) return code;
        return std::nullopt;
    }

    // XLookupKeysym reads the keycode from a key event.
    XKeyEvent& probe(::Display* d, unsigned code) {
        probe_ = XKeyEvent{};
        probe_.type = KeyPress;
        probe_.display = d;
        probe_.keycode = code;
        return probe_;
    }

    std::expected<unsigned, std::string> keycode_for(::Display* d, KeySym key) {
        // Keysyms are 29 bits: the vendor range (XF86 media keys, 0x1008FF00…) is the top of it.
        if (key == 0 || key > 0x1fffffff) return std::unexpected(fmt::format("{:#x} is not a key symbol", key));
        if (auto code = existing_keycode(d, key)) return *code;
        find_spares(d);
        // A spare of ours not held at the moment: first a free one, then the one used longest ago.
        auto is_held = [&](const Spare& s) {
            return std::ranges::any_of(held_, [&](const Held& h) { return h.code == s.code; });
        };
        auto it = std::ranges::find_if(spares_, [](const Spare& s) { return s.key == 0; });
        if (it == spares_.end()) it = std::ranges::find_if(spares_, [&](const Spare& s) { return !is_held(s); });
        if (it == spares_.end()) {
            return std::unexpected(
                fmt::format("the keyboard layout has no key for {} and no spare key is free", describe_keysym(key)));
        }
        // Both levels, so that a held Shift does not turn the keysym into nothing.
        ::KeySym syms[2] = {static_cast<::KeySym>(key), static_cast<::KeySym>(key)};
        ErrorTrap trap(d);
        XChangeKeyboardMapping(d, static_cast<int>(it->code), 2, syms, 1);
        if (trap.sync() != Success) {
            return std::unexpected(
                fmt::format("the X server refused to map a key to {}: {}", describe_keysym(key), trap.error_text()));
        }
        if (lost_.load()) return std::unexpected(lost_text());
        Spare used{it->code, key};
        // Most recently used last, so eviction takes the oldest.
        spares_.erase(it);
        spares_.push_back(used);
        return used.code;
    }

    // The keycodes the layout leaves without any keysym, looked up once per connection.
    void find_spares(::Display* d) {
        if (spares_found_) return;
        spares_found_ = true;
        int min_code = 0, max_code = 0;
        XDisplayKeycodes(d, &min_code, &max_code);
        int per_code = 0;
        ::KeySym* map = XGetKeyboardMapping(d, static_cast<::KeyCode>(min_code), max_code - min_code + 1, &per_code);
        if (map == nullptr) return;
        // From the top: the low keycodes are the ones keyboards have.
        for (int code = max_code; code >= min_code; --code) {
            const ::KeySym* syms = map + static_cast<std::ptrdiff_t>(code - min_code) * per_code;
            if (std::all_of(syms, syms + per_code, [](::KeySym s) { return s == NoSymbol; })) {
                spares_.push_back({static_cast<unsigned>(code)});
                if (spares_.size() == 8) break;
            }
        }
        XFree(map);
    }

    InputResult send(::Display* d, unsigned code, bool down) {
        ErrorTrap trap(d);
        // Noted before it is sent, so a recording never sees it come back first.
        note_injected(down ? InjectedKind::KeyDown : InjectedKind::KeyUp, code);
        Bool queued = XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
        int error = trap.sync();
        if (lost_.load()) return std::unexpected(lost_text());
        if (error != Success)
            return std::unexpected(fmt::format("the X server refused the key event: {}", trap.error_text()));
        if (!queued) return std::unexpected(std::string("the X server refused the key event"));
        return {};
    }

    void release_all() {
        if (held_.empty()) return;
        auto held = std::exchange(held_, {});
        if (!display_ || lost_.load()) return;
        for (const Held& h : held) send(display_.get(), h.code, false);
    }

    void restore_spares() {
        if (!display_ || lost_.load()) return;
        ::Display* d = display_.get();
        ErrorTrap trap(d);
        for (Spare& s : spares_) {
            if (s.key == 0) continue;
            ::KeySym none = NoSymbol;
            XChangeKeyboardMapping(d, static_cast<int>(s.code), 1, &none, 1);
            s.key = 0;
        }
        trap.sync();
    }

    std::mutex mutex_;
    std::string name_;
    Display display_;
    std::atomic<bool> lost_{false};
    std::vector<Held> held_;  // in the order pressed
    std::vector<Spare> spares_;
    bool spares_found_ = false;
    XKeyEvent probe_{};
};

}  // namespace

std::unique_ptr<Keyboard> create_xtest_keyboard(std::string display_name) {
    return std::make_unique<XTestKeyboard>(std::move(display_name));
}

}  // namespace velto::platform::linux::x11
