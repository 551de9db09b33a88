#include "platform/linux/x11/display.hpp"

#include <fmt/format.h>

#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/logging.hpp"

namespace velto::platform::linux::x11 {

namespace {

thread_local ErrorTrap* innermost_trap = nullptr;

XErrorHandler previous_handler = nullptr;  // GDK's, or Xlib's default
XIOErrorHandler previous_io_handler = nullptr;
std::once_flag handler_once;

// Connections opened through Display: their untrapped errors are ours to drop.
std::mutex owned_mutex;
std::unordered_set<::Display*>& owned() {
    static auto* set = new std::unordered_set<::Display*>();
    return *set;
}

bool is_owned(::Display* d) {
    std::lock_guard lock(owned_mutex);
    return owned().contains(d);
}

std::string describe(::Display* d, int code) {
    char text[256] = {};
    XGetErrorText(d, code, text, sizeof text);
    return text;
}

}  // namespace

int record_error(::Display* display, XErrorEvent* event) {
    for (ErrorTrap* trap = innermost_trap; trap != nullptr; trap = trap->outer_) {
        if (trap->display_ != display) continue;
        if (trap->error_code_ == Success) trap->error_code_ = event->error_code;
        return 0;
    }
    if (is_owned(display)) {
        core::Logger::log(
            core::LogCategory::Error,
            fmt::format("X error on a platform connection: {} (request {}.{}, resource 0x{:x})",
                        describe(display, event->error_code), event->request_code, event->minor_code, event->resourceid));
        return 0;
    }
    return previous_handler ? previous_handler(display, event) : 0;
}

namespace {
int handle_error(::Display* display, XErrorEvent* event) { return record_error(display, event); }

// A lost connection of ours must not end the process (Xlib's default and GDK's handlers
// both exit): returning lets Xlib go on to the connection's exit handler, which open() sets
// to one that returns too, and the connection's later requests do nothing.
int handle_io_error(::Display* display) {
    if (is_owned(display)) {
        core::Logger::log(core::LogCategory::Error, "The connection of a platform back end to the X display was lost");
        return 0;
    }
    return previous_io_handler ? previous_io_handler(display) : 0;
}
void ignore_lost_connection(::Display*, void*) {}
}  // namespace

bool init_threads() { return XInitThreads() != 0; }

void install_error_handler() {
    std::call_once(handler_once, [] {
        previous_handler = XSetErrorHandler(handle_error);
        previous_io_handler = XSetIOErrorHandler(handle_io_error);
    });
}

void flag_lost_connection(const Display& display, std::atomic<bool>& lost) {
    XSetIOErrorExitHandler(
        display.get(), [](::Display*, void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &lost);
}

void flag_lost_connection(const Display& display, bool& lost) {
    XSetIOErrorExitHandler(
        display.get(), [](::Display*, void* flag) { *static_cast<bool*>(flag) = true; }, &lost);
}

void abandon_lost_connection(Display display) {
    static std::mutex abandoned_mutex;
    static auto* abandoned = new std::vector<Display>();
    std::lock_guard lock(abandoned_mutex);
    abandoned->push_back(std::move(display));
}

std::expected<Display, std::string> Display::open(std::string_view name) {
    std::string wanted(name);
    ::Display* d = XOpenDisplay(wanted.empty() ? nullptr : wanted.c_str());
    if (d == nullptr) {
        const char* shown = wanted.empty() ? XDisplayName(nullptr) : wanted.c_str();
        return std::unexpected(fmt::format("cannot open the X display \"{}\"", shown ? shown : ""));
    }
    install_error_handler();
    XSetIOErrorExitHandler(d, ignore_lost_connection, nullptr);
    {
        std::lock_guard lock(owned_mutex);
        owned().insert(d);
    }
    return Display(d);
}

Display::Display(Display&& other) noexcept : display_(std::exchange(other.display_, nullptr)) {}

Display& Display::operator=(Display&& other) noexcept {
    if (this != &other) {
        close();
        display_ = std::exchange(other.display_, nullptr);
    }
    return *this;
}

Display::~Display() { close(); }

void Display::close() {
    if (display_ == nullptr) return;
    {
        std::lock_guard lock(owned_mutex);
        owned().erase(display_);
    }
    XCloseDisplay(display_);
    display_ = nullptr;
}

ErrorTrap::ErrorTrap(::Display* display) : display_(display), outer_(innermost_trap) { innermost_trap = this; }

ErrorTrap::~ErrorTrap() {
    // Errors of requests made inside the trap arrive no later than this sync. After a
    // sync() with no request since, the server has answered everything: no second round trip.
    if (display_ != nullptr && NextRequest(display_) - 1 != LastKnownRequestProcessed(display_)) XSync(display_, False);
    innermost_trap = outer_;
}

int ErrorTrap::sync() {
    XSync(display_, False);
    return error_code_;
}

std::string ErrorTrap::error_text() const {
    return error_code_ == Success ? std::string() : describe(display_, error_code_);
}

::Atom AtomCache::get(std::string_view name) {
    std::string key(name);
    {
        std::lock_guard lock(mutex_);
        if (auto it = atoms_.find(key); it != atoms_.end()) return it->second;
    }
    // Interned outside the lock: a round trip to the server.
    ::Atom atom = XInternAtom(display_, key.c_str(), False);
    std::lock_guard lock(mutex_);
    return atoms_.emplace(std::move(key), atom).first->second;
}

}  // namespace velto::platform::linux::x11
