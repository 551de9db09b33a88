#pragma once
// For tests that need a display: a private Xvfb (it picks its own display number through
// -displayfd) and a private home. HOME and the XDG folders point into a temporary folder,
// settings stay in memory and no session bus or accessibility bus is reached, so nothing
// the toolkit saves (recent files, chooser settings, caches) lands outside the test's
// folder. Create it before gtk_init: the toolkit reads these once.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "temp_dir.hpp"

namespace velto::test {

class PrivateDesktop {
public:
    // `screen`: Xvfb's WIDTHxHEIGHTxDEPTH.
    explicit PrivateDesktop(std::string screen = "1280x800x24") : screen_(std::move(screen)) {
        namespace fs = std::filesystem;
        for (const char* sub : {"home", "data", "config", "cache", "state", "run"}) fs::create_directories(home_ / sub);
        fs::permissions(home_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("HOME", (home_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home_ / "state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("GIO_USE_VFS", "local", 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);
        // A bus address that leads nowhere: no test reaches the user's session bus, and
        // GLib does not start one of its own for the display.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home_ / "no-bus").string()).c_str(), 1);
        start_xvfb();
    }

    ~PrivateDesktop() {
        if (xvfb_ > 0) {
            ::kill(xvfb_, SIGTERM);
            ::waitpid(xvfb_, nullptr, 0);
        }
    }

    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    const std::string& display() const { return display_; }
    std::filesystem::path folder(const char* sub) const { return home_ / sub; }

private:
    void start_xvfb() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_t pid = ::fork();
        if (pid == 0) {
            // Should the test die without its destructors, the server goes with it.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen_.c_str(), "-nolisten", "tcp", "-noreset",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            throw std::runtime_error("fork failed");
        }
        xvfb_ = pid;
        std::string number;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (number.empty() || number.back() != '\n') {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd p{fds[0], POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
            char c;
            if (::read(fds[0], &c, 1) != 1) break;
            number.push_back(c);
        }
        ::close(fds[0]);
        if (number.empty() || number.back() != '\n') throw std::runtime_error("Xvfb did not report its display in time");
        number.pop_back();
        display_ = ":" + number;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }

    std::string screen_;
    TempDir home_;
    pid_t xvfb_ = -1;
    std::string display_;
};

}  // namespace velto::test
