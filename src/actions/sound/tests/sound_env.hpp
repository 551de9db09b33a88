#pragma once
// What the real sound tests start and steer: a PulseAudio server of their own with a
// null sink, in a temporary folder, and the environment that points the sound libraries
// at it, or at no sound at all.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.hpp"

namespace velto::actions::sound::test {

// Runs a program to its end; its standard output, or none when it could not run or failed.
inline std::optional<std::string> run_program(const std::vector<std::string>& argv) {
    // Built before the fork: the child of a threaded process may only exec.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(devnull, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// Waits for the condition, checking every 20 ms, until the deadline.
template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Keeps the sound libraries, and anything they start, inside `folder`: no session or
// system bus, no user configuration, the PulseAudio server at `server_socket`.
inline void confine_sound_environment(const std::filesystem::path& folder, const std::filesystem::path& server_socket) {
    namespace fs = std::filesystem;
    for (const char* sub : {"home", "run", "pulse-runtime", "pulse-state"}) fs::create_directories(folder / sub);
    fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(folder / "pulse-runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "home").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", (folder / "pulse-runtime").c_str(), 1);
    ::setenv("PULSE_STATE_PATH", (folder / "pulse-state").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + server_socket.string()).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
    ::unsetenv("CANBERRA_DRIVER");
    ::unsetenv("ALSA_CONFIG_PATH");
}

// No sound can be heard: the PulseAudio server named does not exist, libcanberra may only
// use ALSA, and ALSA has an empty configuration (no default device, so a machine's own
// sound card is not reached either).
inline void silence_sound(const std::filesystem::path& folder) {
    confine_sound_environment(folder, folder / "no-server.sock");
    std::ofstream(folder / "empty-alsa.conf").flush();
    ::setenv("ALSA_CONFIG_PATH", (folder / "empty-alsa.conf").c_str(), 1);
    ::setenv("CANBERRA_DRIVER", "alsa", 1);
}

class PulseServer {
public:
    PulseServer() {
        confine_sound_environment(dir_.path(), socket());
        const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket().string();
        const std::string log = "--log-target=file:" + (dir_.path() / "pulse.log").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Should the test die without its destructors, the server goes with it.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            int devnull = ::open("/dev/null", O_RDWR);
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--system=no", "--use-pid-file=no",
                     "--exit-idle-time=-1", "--realtime=no", "--high-priority=no", log.c_str(), "-L", "module-null-sink",
                     "-L", protocol.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (!wait_until([] { return run_program({"pactl", "info"}).has_value(); }, std::chrono::seconds(20)))
            throw std::runtime_error("the PulseAudio server did not answer in time; its log: " + log_text());
    }
    ~PulseServer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // The streams playing into the server's sinks now, one line each.
    std::vector<std::string> sink_inputs() const {
        std::vector<std::string> lines;
        std::istringstream text(run_program({"pactl", "list", "short", "sink-inputs"}).value_or(""));
        for (std::string line; std::getline(text, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

    std::string log_text() const {
        std::ifstream in(dir_.path() / "pulse.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path socket() const { return dir_.path() / "pulse.sock"; }
    velto::test::TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace velto::actions::sound::test
