#include "platform/linux/processes_linux.hpp"

#include <dirent.h>
#include <glib.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/logging.hpp"
#include "core/thread.hpp"

namespace velto::platform::linux {

namespace {

// In the child, before exec: its own session, so a signal meant for this program's terminal
// or process group (Ctrl+C in the shell that started it) does not reach what it launched.
void new_session(gpointer) { setsid(); }

std::string take_message(GError* error) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

std::string file_name_of(std::string target) {
    // An executable replaced or removed since it started reads "/path (deleted)".
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() && target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
    const auto slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

std::optional<std::string> executable_name(const std::string& proc_dir) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(proc_dir + "/exe", ec);
    if (!ec && !target.empty()) return file_name_of(target.string());
    std::ifstream comm(proc_dir + "/comm");
    std::string name;
    if (!comm || !std::getline(comm, name)) return std::nullopt;
    return name;
}

// The state letter of /proc/<pid>/stat, after the short name (which may hold blanks and
// parentheses): Z and X are processes that have ended.
std::optional<char> state_of(const std::string& proc_dir) {
    std::ifstream in(proc_dir + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat)) return std::nullopt;
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return std::nullopt;
    return stat[close + 2];
}

bool has_ended(const std::string& proc_dir) {
    const auto state = state_of(proc_dir);
    return !state || *state == 'Z' || *state == 'X';
}

// The real user id of the "Uid:" line of /proc/<pid>/status; none when it cannot be read
// (the process has ended).
std::optional<std::uint32_t> owner_of(const std::string& proc_dir) {
    std::ifstream in(proc_dir + "/status");
    std::string line;
    while (in && std::getline(in, line)) {
        if (!line.starts_with("Uid:")) continue;
        std::istringstream fields(line.substr(4));
        unsigned long long uid = 0;
        if (!(fields >> uid) || uid > UINT32_MAX) return std::nullopt;
        return static_cast<std::uint32_t>(uid);
    }
    return std::nullopt;
}

bool is_pid_name(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// Waits for a child nobody else will wait for, on a thread of its own.
void reap_later(pid_t pid) {
    auto thread = core::Thread::start({64 * 1024, "velto-reaper"}, [pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    });
    if (thread) thread->detach();
    else
        core::Logger::log(core::LogCategory::Error,
                          "Process " + std::to_string(pid) + " may linger after it ends: " + thread.error());
}

class ElevatedChild final : public WatchedChild {
public:
    explicit ElevatedChild(pid_t pid) : pid_(pid) {}
    ~ElevatedChild() override {
        std::lock_guard lock(mutex_);
        if (!reaped_) reap_later(pid_);
    }

    std::expected<std::optional<ChildExit>, std::string> poll() override {
        std::lock_guard lock(mutex_);
        if (reaped_) return exit_;
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid_, &status, WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r < 0) return std::unexpected(std::string(std::strerror(errno)));
        if (r == 0) return std::optional<ChildExit>{};
        reaped_ = true;
        if (WIFSIGNALED(status)) exit_ = ChildExit{true, WTERMSIG(status)};
        else exit_ = ChildExit{false, WEXITSTATUS(status)};
        return exit_;
    }

private:
    std::mutex mutex_;
    pid_t pid_;
    bool reaped_ = false;
    std::optional<ChildExit> exit_;
};

class LinuxProcesses final : public Processes {
public:
    explicit LinuxProcesses(std::string helper) : helper_(std::move(helper)) {}

    std::expected<std::uint32_t, std::string> start(const std::string& path) override {
        if (path.find('\0') != std::string::npos) return std::unexpected(std::string("the path holds a NUL character"));
        std::string program = path;
        gchar* argv[] = {program.data(), nullptr};
        GPid pid = 0;
        GError* error = nullptr;
        // No G_SPAWN_DO_NOT_REAP_CHILD: GLib reaps its intermediate child and reports the
        // program's own id. Descriptors other than the standard three are closed.
        const auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL);
        if (!g_spawn_async(nullptr, argv, nullptr, flags, &new_session, nullptr, &pid, &error))
            return std::unexpected(take_message(error));
        return static_cast<std::uint32_t>(pid);
    }

    std::expected<std::unique_ptr<WatchedChild>, std::string> start_elevated(const std::string& path) override {
        if (path.find('\0') != std::string::npos) return std::unexpected(std::string("the path holds a NUL character"));
        // pkexec wants the program by its absolute path, and one that starts with "-" would
        // be read as an option.
        std::error_code ec;
        std::string target = std::filesystem::absolute(path, ec).string();
        if (ec) target = path;
        std::string helper = helper_;
        gchar* argv[] = {helper.data(), target.data(), nullptr};
        GPid pid = 0;
        GError* error = nullptr;
        const auto flags =
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL);
        if (!g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, &pid, &error))
            return std::unexpected(take_message(error));
        return std::unique_ptr<WatchedChild>(std::make_unique<ElevatedChild>(pid));
    }

    std::expected<std::vector<RunningProcess>, std::string> list() override {
        DIR* dir = opendir("/proc");
        if (dir == nullptr) return std::unexpected("/proc: " + std::string(std::strerror(errno)));
        std::vector<RunningProcess> out;
        while (const dirent* entry = readdir(dir)) {
            if (!is_pid_name(entry->d_name)) continue;
            const unsigned long long id = std::strtoull(entry->d_name, nullptr, 10);
            if (id == 0 || id > UINT32_MAX) continue;
            // A process that ended while the list was read is simply not in it, nor is one
            // that has ended and only waits for its parent to collect its status.
            const std::string proc_dir = std::string("/proc/") + entry->d_name;
            if (has_ended(proc_dir)) continue;
            auto name = executable_name(proc_dir);
            if (!name) continue;
            auto owner = owner_of(proc_dir);
            if (!owner) continue;
            out.push_back({static_cast<std::uint32_t>(id), std::move(*name), *owner});
        }
        closedir(dir);
        return out;
    }

    std::optional<std::uint32_t> parent_of(std::uint32_t pid) override {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (!in || !std::getline(in, stat)) return std::nullopt;
        // "pid (comm) state ppid …": the short name may hold blanks and parentheses.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) return std::nullopt;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long long ppid = -1;
        if (!(rest >> state >> ppid) || ppid < 0 || ppid > UINT32_MAX) return std::nullopt;
        return static_cast<std::uint32_t>(ppid);
    }

    std::uint32_t own_pid() override { return static_cast<std::uint32_t>(getpid()); }
    std::uint32_t own_uid() override { return static_cast<std::uint32_t>(getuid()); }

    std::expected<void, TerminateFailure> terminate(std::uint32_t pid) override {
        // kill() reads 0 as "my process group" and a negative id as a whole group: such ids
        // name no single process.
        if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return std::unexpected(TerminateFailure::Failed);
        if (kill(static_cast<pid_t>(pid), SIGTERM) == 0) return {};
        return std::unexpected(errno == EPERM ? TerminateFailure::NotPermitted : TerminateFailure::Failed);
    }

private:
    std::string helper_;
};

}  // namespace

std::unique_ptr<Processes> create_processes(std::string elevation_helper) {
    return std::make_unique<LinuxProcesses>(std::move(elevation_helper));
}

}  // namespace velto::platform::linux
