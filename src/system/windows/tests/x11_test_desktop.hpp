#pragma once
// For the window tests against a real X server: a window manager started on the test's
// private display (openbox with its stock configuration), and a small X client of the test's
// own whose top-level windows the actions move, read back through the server.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velto::test {

// Polls `condition` until it holds or `seconds` have passed; true when it held.
inline bool wait_until(const std::function<bool()>& condition, double seconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct FrameGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const FrameGeometry&) const = default;
};

class TestClient {
public:
    TestClient() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) throw std::runtime_error("the test client cannot open the display");
    }
    ~TestClient() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    ::Display* get() const { return display_; }
    ::Window root() const { return DefaultRootWindow(display_); }

    // A mapped top-level window asking for this place (the window manager honours a
    // program-given position). With a window manager, returns once it manages the window.
    ::Window open_window(int x, int y, int width, int height, const std::string& title, bool managed) {
        ::Window w = XCreateSimpleWindow(display_, root(), x, y, width, height, 0, 0, 0xffffff);
        XStoreName(display_, w, title.c_str());
        XSizeHints hints{};
        hints.flags = PPosition | PSize | USPosition;
        hints.x = x;
        hints.y = y;
        hints.width = width;
        hints.height = height;
        XSetWMNormalHints(display_, w, &hints);
        XMapWindow(display_, w);
        XSync(display_, False);
        if (managed && !wait_until([&] { return property(w, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4; }))
            throw std::runtime_error("the window manager did not take the window");
        return w;
    }

    // 32-bit list property, empty when absent.
    std::vector<unsigned long> property(::Window w, const char* name, ::Atom type) {
        XSync(display_, False);
        ::Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(display_, w, XInternAtom(display_, name, False), 0, 1024, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && format == 32) {
            const auto* v = reinterpret_cast<const unsigned long*>(data);
            out.assign(v, v + count);
        }
        if (data != nullptr) XFree(data);
        return out;
    }

    bool has_state(::Window w, const char* state) {
        const ::Atom a = XInternAtom(display_, state, False);
        for (unsigned long s : property(w, "_NET_WM_STATE", XA_ATOM))
            if (s == a) return true;
        return false;
    }

    bool iconic(::Window w) {
        const ::Atom wm_state = XInternAtom(display_, "WM_STATE", False);
        XSync(display_, False);
        ::Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool out = false;
        if (XGetWindowProperty(display_, w, wm_state, 0, 2, False, wm_state, &actual, &format, &count, &after, &data) ==
                Success &&
            data != nullptr && count > 0)
            out = reinterpret_cast<const unsigned long*>(data)[0] == IconicState;
        if (data != nullptr) XFree(data);
        return out;
    }

    // The window's outermost ancestor below the root (its frame, with a reparenting window
    // manager; the window itself without one), border included, in root coordinates.
    FrameGeometry frame(::Window w) {
        XSync(display_, False);
        ::Window top = w;
        for (;;) {
            ::Window root_return = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(display_, top, &root_return, &parent, &children, &n)) break;
            if (children != nullptr) XFree(children);
            if (parent == root_return || parent == 0) break;
            top = parent;
        }
        ::Window r = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display_, top, &r, &x, &y, &width, &height, &border, &depth);
        return {x, y, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border)};
    }

    // The root's children, bottom first (frames, with a window manager).
    std::vector<::Window> root_stacking() {
        XSync(display_, False);
        ::Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        XQueryTree(display_, root(), &r, &parent, &children, &n);
        std::vector<::Window> out(children, children + n);
        if (children != nullptr) XFree(children);
        return out;
    }

    ::Window focus() {
        XSync(display_, False);
        ::Window w = 0;
        int revert = 0;
        XGetInputFocus(display_, &w, &revert);
        return w;
    }

private:
    ::Display* display_ = nullptr;
};

// openbox on $DISPLAY, ended with the test.
class WindowManager {
public:
    WindowManager() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) throw std::runtime_error("fork failed");
        TestClient probe;
        const bool announced = wait_until(
            [&] {
                auto check = probe.property(probe.root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
                return !check.empty() && !probe.property(check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
            },
            20.0);
        // The check window comes early in its start-up; requests sent before it handles
        // events can be lost. It is ready once it frames a window mapped now.
        const bool ready =
            announced && wait_until(
                             [&] {
                                 ::Window w = XCreateSimpleWindow(probe.get(), probe.root(), 0, 0, 10, 10, 0, 0, 0);
                                 XMapWindow(probe.get(), w);
                                 XSync(probe.get(), False);
                                 const bool framed = wait_until(
                                     [&] { return probe.property(w, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4; }, 0.5);
                                 XDestroyWindow(probe.get(), w);
                                 XSync(probe.get(), False);
                                 return framed;
                             },
                             20.0);
        if (!ready) throw std::runtime_error("openbox did not start");
    }
    ~WindowManager() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t pid_ = -1;
};

}  // namespace velto::test
