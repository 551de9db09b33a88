#include "platform/linux/x11/x11_hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "core/logging.hpp"
#include "core/thread.hpp"
#include "platform/linux/x11/display.hpp"

namespace velto::platform::linux::x11 {

namespace {

using Combination = std::pair<unsigned, unsigned>;  // keycode, X modifier mask without the locks

struct Grab {
    HotKey key;
    unsigned keycode = 0;
    unsigned modifiers = 0;  // X modifier mask, without the locks
};

unsigned x_modifiers(std::uint8_t mods) {
    unsigned mask = 0;
    if (mods & kModShift) mask |= ShiftMask;
    if (mods & kModControl) mask |= ControlMask;
    if (mods & kModAlt) mask |= Mod1Mask;
    if (mods & kModSuper) mask |= Mod4Mask;
    return mask;
}

constexpr unsigned kComboMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// The modifier bit Num Lock sets in this server's mapping (Mod2 on most).
unsigned num_lock_mask(::Display* d) {
    const KeyCode num_lock = XKeysymToKeycode(d, XK_Num_Lock);
    if (num_lock == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(d);
    if (map == nullptr) return 0;
    unsigned mask = 0;
    for (int mod = 0; mod < 8; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == num_lock) mask = 1u << mod;
    XFreeModifiermap(map);
    return mask;
}

// Answers whether any keycode giving one of `keys` is down in a keymap read just now.
class HeldKeyReader {
public:
    explicit HeldKeyReader(std::string name) : name_(std::move(name)) {}

    bool any_held(std::span<const KeySym> keys) {
        std::lock_guard lock(mutex_);
        if (!display_ || lost_) {
            auto opened = Display::open(name_);
            if (!opened) {
                if (!reported_)
                    core::Logger::log(core::LogCategory::Error, "The held keys cannot be read: " + opened.error());
                reported_ = true;
                return false;
            }
            display_ = std::move(*opened);
            lost_ = false;
            XSetIOErrorExitHandler(
                display_.get(), [](::Display*, void* lost) { *static_cast<bool*>(lost) = true; }, &lost_);
        }
        ::Display* d = display_.get();
        char keymap[32] = {};
        XQueryKeymap(d, keymap);
        int min = 0, max = 0;
        XDisplayKeycodes(d, &min, &max);
        int per = 0;
        // Read afresh each time: this connection reads no events, so it never hears of a new mapping.
        ::KeySym* mapping = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
        if (mapping == nullptr) return false;
        bool held = false;
        for (int code = min; code <= max && !held; ++code) {
            if ((keymap[code / 8] & (1 << (code % 8))) == 0) continue;
            for (int i = 0; i < per && !held; ++i) {
                const ::KeySym sym = mapping[(code - min) * per + i];
                for (KeySym wanted : keys)
                    if (sym == wanted) held = true;
            }
        }
        XFree(mapping);
        return held;
    }

private:
    std::string name_;
    std::mutex mutex_;
    Display display_;
    bool lost_ = false;
    bool reported_ = false;
};

class X11HotKeys final : public HotKeys {
public:
    explicit X11HotKeys(std::string name) : name_(std::move(name)), keys_(name_) {}

    ~X11HotKeys() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        if (thread_.joinable()) thread_.join();
        if (wake_fd_ >= 0) ::close(wake_fd_);
    }

    std::expected<void, std::string> start(HotKeyHandler handler) override {
        std::lock_guard lock(mutex_);
        if (started_) return start_error_.empty() ? std::expected<void, std::string>() : std::unexpected(start_error_);
        started_ = true;
        auto opened = Display::open(name_);
        if (!opened) return fail_start(opened.error());
        display_ = std::move(*opened);
        ::Display* d = display_.get();
        int major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbLibraryVersion(&major, &minor) || !XkbQueryExtension(d, nullptr, nullptr, nullptr, &major, &minor))
            return fail_start("the X server has no XKEYBOARD extension");
        Bool supported = False;
        XkbSetDetectableAutoRepeat(d, True, &supported);
        if (!supported)
            core::Logger::log(core::LogCategory::Error, "The X server cannot report held hot keys without auto-repeat");
        XSelectInput(d, display_.root(), KeyPressMask | KeyReleaseMask);
        XFlush(d);
        wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd_ < 0) return fail_start("cannot make the listener's wake-up descriptor");
        handler_ = std::move(handler);
        auto thread = core::Thread::start({.name = "velto-hotkeys"}, [this] { run(); });
        if (!thread) return fail_start(thread.error());
        thread_ = std::move(*thread);
        return {};
    }

    std::expected<void, std::string> register_hot_key(const HotKey& key) override {
        return call([&] { return grab(key); });
    }

    std::expected<void, std::string> unregister_hot_key(const HotKey& key) override {
        return call([&]() -> std::expected<void, std::string> {
            if (grabs_.erase(render_hot_key(key)) == 0) return {};
            follow_grabs();
            return {};
        });
    }

    std::expected<void, std::string> unregister_all() override {
        return call([&]() -> std::expected<void, std::string> {
            grabs_.clear();
            follow_grabs();
            return {};
        });
    }

    void set_held_modifiers(std::uint8_t modifiers) override {
        post([this, modifiers] {
            held_ = x_modifiers(modifiers);
            follow_grabs();
        });
    }

    bool any_held(std::span<const KeySym> keys) override { return keys_.any_held(keys); }

private:
    using Job = std::function<void()>;

    std::expected<void, std::string> fail_start(std::string why) {
        start_error_ = std::move(why);
        display_ = Display();
        return std::unexpected(start_error_);
    }

    // Runs `work` on the listener thread (inline when already there) and answers its result.
    template <class F>
    std::expected<void, std::string> call(F&& work) {
        if (std::this_thread::get_id() == listener_id_.load()) return work();
        std::promise<std::expected<void, std::string>> promise;
        auto answer = promise.get_future();
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable() || stopping_) {
                return std::unexpected(start_error_.empty() ? std::string("the hot-key listener is not running")
                                                            : "the hot-key listener is not running: " + start_error_);
            }
            jobs_.push_back([&] { promise.set_value(work()); });
        }
        wake();
        return answer.get();
    }

    // Hands `work` to the listener thread without waiting; dropped when it is not running.
    void post(Job work) {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable() || stopping_) return;
            jobs_.push_back(std::move(work));
        }
        wake();
    }

    void wake() {
        const std::uint64_t one = 1;
        if (wake_fd_ >= 0) (void)!::write(wake_fd_, &one, sizeof one);
    }

    std::vector<unsigned> lock_variants(::Display* d) const {
        const unsigned num = num_lock_mask(d);
        std::vector<unsigned> variants{0, LockMask};
        if (num != 0) {
            variants.push_back(num);
            variants.push_back(num | LockMask);
        }
        return variants;
    }

    // Grabs one combination in every lock state; answers the X error, Success when all went through.
    int grab_combination(const Combination& c) {
        ::Display* d = display_.get();
        ErrorTrap trap(d);
        for (unsigned lock : lock_variants(d))
            XGrabKey(d, static_cast<int>(c.first), c.second | lock, display_.root(), False, GrabModeAsync, GrabModeAsync);
        const int error = trap.sync();
        if (error != Success) {
            last_error_ = trap.error_text();
            // Our own variants that did go through are let go again, so nothing half-held stays.
            ungrab_combination(c);
            XSync(d, False);
        }
        return error;
    }

    void ungrab_combination(const Combination& c) {
        ::Display* d = display_.get();
        for (unsigned lock : lock_variants(d)) XUngrabKey(d, static_cast<int>(c.first), c.second | lock, display_.root());
    }

    // What the server should hold for us: every registered combination, and each of them
    // with any of the modifiers our runs hold added.
    std::set<Combination> wanted() const {
        std::set<Combination> out;
        for (const auto& [text, g] : grabs_) {
            const unsigned extra = held_ & ~g.modifiers & kComboMask;
            // Every subset of the extra modifiers, the empty one included.
            for (unsigned sub = extra;; sub = (sub - 1) & extra) {
                out.insert({g.keycode, g.modifiers | sub});
                if (sub == 0) break;
            }
        }
        return out;
    }

    // Brings the server's grabs in line with wanted(). A combination with held modifiers
    // that another program holds is skipped: the plain one still fires without them.
    void follow_grabs() {
        const std::set<Combination> want = wanted();
        for (auto it = grabbed_.begin(); it != grabbed_.end();) {
            if (want.contains(*it)) {
                ++it;
                continue;
            }
            ungrab_combination(*it);
            it = grabbed_.erase(it);
        }
        for (const Combination& c : want)
            if (!grabbed_.contains(c) && grab_combination(c) == Success) grabbed_.insert(c);
        XSync(display_.get(), False);
    }

    std::expected<void, std::string> grab(const HotKey& key) {
        const std::string text = render_hot_key(key);
        if (grabs_.contains(text)) return {};
        auto sym = keysym_for_code(key.code);
        if (!sym) return std::unexpected(fmt::format("the key {} has no X keysym", key.code));
        ::Display* d = display_.get();
        const KeyCode code = XKeysymToKeycode(d, static_cast<::KeySym>(*sym));
        if (code == 0) return std::unexpected(fmt::format("no key of this keyboard gives {}", key.code));
        const Grab g{key, code, x_modifiers(key.modifiers)};
        const Combination own{code, g.modifiers};
        // Held already as the variant of another hot key with a held modifier: it is ours.
        if (!grabbed_.contains(own)) {
            if (const int error = grab_combination(own); error != Success) {
                if (error == BadAccess) return std::unexpected(fmt::format("{} is already taken by another program", text));
                return std::unexpected(fmt::format("the X server refused {}: {}", text, last_error_));
            }
            grabbed_.insert(own);
        }
        grabs_.emplace(text, g);
        follow_grabs();
        return {};
    }

    // The registered hot key a press of `keycode` with `state` stands for: the one with
    // exactly these modifiers, else the one with the most of them whose missing ones our
    // runs hold.
    std::optional<HotKey> grabbed(unsigned keycode, unsigned state) const {
        const unsigned mods = state & kComboMask;
        const Grab* best = nullptr;
        for (const auto& [text, g] : grabs_) {
            if (g.keycode != keycode) continue;
            if (g.modifiers == mods) return g.key;
            const bool covered = (g.modifiers & ~mods) == 0 && (mods & ~g.modifiers & ~held_) == 0;
            if (covered && (best == nullptr || __builtin_popcount(g.modifiers) > __builtin_popcount(best->modifiers)))
                best = &g;
        }
        if (best != nullptr) return best->key;
        return std::nullopt;
    }

    void handle(const XEvent& event) {
        if (event.type == MappingNotify) {
            XMappingEvent mapping = event.xmapping;
            XRefreshKeyboardMapping(&mapping);
            return;
        }
        if (event.type != KeyPress && event.type != KeyRelease) return;
        const unsigned keycode = event.xkey.keycode;
        if (event.type == KeyPress) {
            if (down_.contains(keycode)) return;  // auto-repeat
            auto key = grabbed(keycode, event.xkey.state);
            if (!key) return;
            down_.emplace(keycode, *key);
            deliver(*key, HotKeyState::Pressed);
        } else {
            // The release belongs to the press, whatever modifiers were let go first.
            auto it = down_.find(keycode);
            if (it == down_.end()) return;
            HotKey key = std::move(it->second);
            down_.erase(it);
            deliver(key, HotKeyState::Released);
        }
    }

    void deliver(const HotKey& key, HotKeyState state) {
        try {
            handler_(key, state);
        } catch (const std::exception& e) {
            core::Logger::log(core::LogCategory::Error, fmt::format("The hot-key handler failed: {}", e.what()));
        } catch (...) {
            core::Logger::log(core::LogCategory::Error, "The hot-key handler failed");
        }
    }

    void run() {
        listener_id_.store(std::this_thread::get_id());
        ::Display* d = display_.get();
        while (true) {
            std::deque<Job> jobs;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                jobs.swap(jobs_);
            }
            for (Job& job : jobs) job();
            while (XPending(d) > 0) {
                XEvent event;
                XNextEvent(d, &event);
                handle(event);
            }
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                if (!jobs_.empty()) continue;
            }
            if (::poll(fds, 2, 1000) > 0 && (fds[1].revents & POLLIN)) {
                std::uint64_t count = 0;
                (void)!::read(wake_fd_, &count, sizeof count);
            }
            if (fds[0].revents & (POLLHUP | POLLERR)) {
                core::Logger::log(core::LogCategory::Error, "The hot-key listener lost its X display");
                std::lock_guard lock(mutex_);
                stopping_ = true;
                break;
            }
        }
        // Callers still waiting get their answer rather than hang.
        std::deque<Job> left;
        {
            std::lock_guard lock(mutex_);
            left.swap(jobs_);
        }
        for (Job& job : left) job();
    }

    std::string name_;
    HeldKeyReader keys_;
    std::mutex mutex_;  // started_, start_error_, stopping_, jobs_, thread_
    bool started_ = false;
    bool stopping_ = false;
    std::string start_error_;
    std::deque<Job> jobs_;
    core::Thread thread_;
    int wake_fd_ = -1;
    std::atomic<std::thread::id> listener_id_{};
    // Listener thread only, after start.
    Display display_;
    HotKeyHandler handler_;
    std::map<std::string, Grab> grabs_;  // by the rendered text
    std::set<Combination> grabbed_;      // what the server holds for us, without the locks
    unsigned held_ = 0;                  // X modifier mask our runs hold
    std::string last_error_;
    std::map<unsigned, HotKey> down_;  // keycode → the hot key it pressed
};

}  // namespace

std::unique_ptr<HotKeys> create_x11_hotkeys(std::string display_name) {
    return std::make_unique<X11HotKeys>(std::move(display_name));
}

}  // namespace velto::platform::linux::x11
