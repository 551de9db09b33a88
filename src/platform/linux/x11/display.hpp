#pragma once
// The X11 foundation every X back end shares: one owned connection type and an atom cache per
// connection, beside the process-wide set-up of process.hpp.

#include <X11/Xlib.h>

#include <atomic>

#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/linux/x11/process.hpp"

namespace velto::platform::linux::x11 {

// One connection to the X server, closed when it goes.
class Display {
public:
    // `name` empty: $DISPLAY. The error names the display that could not be opened.
    static std::expected<Display, std::string> open(std::string_view name = {});

    Display() = default;
    Display(Display&& other) noexcept;
    Display& operator=(Display&& other) noexcept;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display();

    ::Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }
    ::Window root() const { return DefaultRootWindow(display_); }

private:
    explicit Display(::Display* d) : display_(d) {}
    void close();
    ::Display* display_ = nullptr;
};

// Sets `lost` when this connection to the server is lost, in place of the exit handler open()
// gives it. Either way the handler returns rather than exit (Xlib's default): the connection
// is left dead, every later request on it returning at once. The flag must outlive it.
void flag_lost_connection(const Display& display, std::atomic<bool>& lost);
void flag_lost_connection(const Display& display, bool& lost);

// Keeps a lost connection, unused, for the rest of the process: Xlib's lock of it stays
// taken after the loss, and closing it would wait forever.
void abandon_lost_connection(Display display);

// Catches the X errors of one connection on this thread while it lives. Traps nest.
class ErrorTrap {
public:
    explicit ErrorTrap(::Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits until the server has handled every request so far, then returns the error code
    // of the first error caught (Success when none).
    int sync();
    int error_code() const { return error_code_; }
    // "BadWindow (invalid Window parameter)": the server's words for the first error.
    std::string error_text() const;

private:
    friend int record_error(::Display*, XErrorEvent*);
    ::Display* display_;
    ErrorTrap* outer_;
    int error_code_ = Success;
};

// The atoms of one connection, interned once each. Safe to share between threads.
class AtomCache {
public:
    explicit AtomCache(::Display* display) : display_(display) {}
    ::Atom get(std::string_view name);

private:
    ::Display* display_;
    std::mutex mutex_;
    std::unordered_map<std::string, ::Atom> atoms_;
};

}  // namespace velto::platform::linux::x11
