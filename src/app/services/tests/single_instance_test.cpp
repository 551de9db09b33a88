/*
 * Tests SingleInstance, where the process that gets the lock in an instance folder becomes the
 * primary and later ones send it their arguments and working directory over a Unix socket. Some
 * tests spawn the helper program as a real second process; others play one side by hand with
 * flock, raw sockets and the frame codec. Child controls such a process and its pipes, and Inbox
 * carries hand-offs from the listener thread to the test. Waits take deadlines, so a lost hand-off
 * shows up as a failure.
 */
#include "app/services/single_instance.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "temp_dir.hpp"

namespace fs = std::filesystem;
using velto::app::services::SingleInstance;
namespace frame = velto::app::services::instance_frame;
using Clock = std::chrono::steady_clock;

namespace {

// The path comes from the build as a macro. spawn changes the folder before it starts the program,
// so a relative path would be looked up from the child's folder.
const std::string kHelper = SINGLE_INSTANCE_HELPER;

// Deadlines are points in time on a steady clock, so a loop of several waits cannot stretch them
// and a change of the system time does not matter.
Clock::time_point in_seconds(int s) { return Clock::now() + std::chrono::seconds(s); }

// A child process of the test with optional pipes to its stdin and from its stdout.
struct Child {
    pid_t pid = -1;
    int to_child = -1;
    int from_child = -1;
    // Bytes already read from the pipe but not yet returned as a line.
    std::string buffered;

    ~Child() {
        if (to_child >= 0) ::close(to_child);
        if (from_child >= 0) ::close(from_child);
        // The test for a positive pid matters: kill with -1 would signal every process this user
        // may signal. The waitpid after it keeps the child from staying behind as a zombie.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // The exit code, or nothing when the process has not ended by the deadline.
    std::optional<int> wait_exit(Clock::time_point deadline) {
        while (Clock::now() < deadline) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child still runs, so the loop looks again
            // every 10 ms.
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                // The child is reaped and its number may be given to another process, so the
                // destructor must not signal it any more.
                pid = -1;
                // Death by a signal is reported as 128 plus its number, 137 for SIGKILL, which
                // stays apart from the helper's own codes 0, 2 and 3.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // Returns the next line without its newline, or nothing at the deadline, at the end of the
    // stream or on an error. One read may bring more than a line: "READY\n{" gives "READY" and
    // leaves "{" for the next call.
    std::optional<std::string> read_line(Clock::time_point deadline) {
        for (;;) {
            auto nl = buffered.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffered.substr(0, nl);
                buffered.erase(0, nl + 1);
                return line;
            }
            // Worked out again on each round, so output that trickles in cannot extend the
            // deadline.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd p{from_child, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
            char buf[4096];
            ssize_t n = ::read(from_child, buf, sizeof(buf));
            if (n <= 0) return std::nullopt;
            buffered.append(buf, static_cast<std::size_t>(n));
        }
    }
};

std::unique_ptr<Child> spawn(const std::vector<std::string>& argv, const fs::path& cwd, bool with_pipes) {
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
    // Close-on-exec drops the pipe ends in the new program, while the copies dup2 makes as 0 and 1
    // stay open. If the child kept the write end of its own stdin, it would never see the end of
    // input.
    if (with_pipes && (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0)) return nullptr;
    std::vector<char*> cargv;
    // The array is built before the fork. A listener thread may hold the allocator's lock at that
    // moment, and allocating in the child could then block for good. The pointers refer to the
    // strings in argv, which outlive the call.
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    pid_t pid = ::fork();
    // The death signal set here ends the child when the thread that started it goes away, so a
    // test run that crashes leaves no helper running.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (with_pipes) {
            ::dup2(in_pipe[0], 0);
            ::dup2(out_pipe[1], 1);
        }
        // The codes 120 and 121 tell a failed chdir from a failed execv. _exit leaves out the exit
        // handlers and stream buffers copied from the test process.
        if (::chdir(cwd.c_str()) != 0) ::_exit(120);
        ::execv(argv[0].c_str(), cargv.data());
        ::_exit(121);
    }
    auto child = std::make_unique<Child>();
    child->pid = pid;
    // The child's ends are closed here. With the write end of out_pipe still open in the test,
    // read_line could not see the end of the stream when the child exits.
    if (with_pipes) {
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        child->to_child = in_pipe[1];
        child->from_child = out_pipe[0];
    }
    return child;
}

// Collects the hand-offs the listener thread reports.
struct Inbox {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<frame::Message> messages;
    std::string thread_name;  // of the thread that served the last one

    SingleInstance::Handler handler() {
        return [this](std::vector<std::string> args, std::string cwd) {
            // Linux limits a thread name to 16 bytes with its closing zero; "velto-instance" takes
            // 15.
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard lock(mutex);
            thread_name = name;
            messages.push_back({std::move(args), std::move(cwd)});
            cv.notify_all();
        };
    }
    // Takes the oldest message. One that arrived before the call is returned at once, so a test
    // may wait for the sender to exit first.
    std::optional<frame::Message> next(Clock::time_point deadline) {
        std::unique_lock lock(mutex);
        if (!cv.wait_until(lock, deadline, [&] { return !messages.empty(); })) return std::nullopt;
        auto m = std::move(messages.front());
        messages.pop_front();
        return m;
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return messages.size();
    }
};

int connect_to(const fs::path& socket_path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address is zeroed and the copy stops one byte short, so the path always ends in a zero.
    std::strncpy(addr.sun_path, socket_path.c_str(), sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the listener answers before it closes: the acknowledgement byte, or "" when it
// closed without one (the message was refused).
std::optional<std::string> answer_of(int fd, Clock::time_point deadline) {
    std::string got;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Nothing means the listener neither answered nor closed in time, which the tests must not
        // confuse with the empty string of a refusal.
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
        char c;
        ssize_t n = ::recv(fd, &c, 1, 0);
        // A close gives 0, and a close with bytes left unread can show up as a reset, -1. Both
        // mean that the conversation is over.
        if (n <= 0) return got;
        got.push_back(c);
    }
}

// Whether the process has the file open itself. Between fork and exec a child still holds
// the parent's descriptors (closed on exec), so only a process already running its own
// program counts.
bool has_open_file(pid_t pid, const fs::path& file) {
    std::error_code exe_ec;
    const fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", exe_ec);
    if (exe_ec || !fs::equivalent(exe, fs::path(kHelper), exe_ec) || exe_ec) return false;
    fs::path fd_dir = fs::path("/proc") / std::to_string(pid) / "fd";
    std::error_code ec;
    // With an error code the loop is simply empty when the process has already gone; nothing is
    // thrown.
    for (const auto& entry : fs::directory_iterator(fd_dir, ec)) {
        std::error_code ec2;
        // The link under fd holds the resolved absolute path of the open file, so the path
        // compared with it must have that form.
        if (fs::read_symlink(entry.path(), ec2) == file) return true;
    }
    return false;
}

// Sets a variable, or removes it for a null value, and puts the earlier state back at the end of
// the scope. The environment belongs to the whole process, so the code under test has to run while
// the object lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before the change, because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set at all, which differs from being set to an empty text:
    // the first is undone by unsetenv.
    std::optional<std::string> old_;
};

}  // namespace

TEST(InstanceFrame, RoundTripsAndAsksForMoreOnEveryShortPrefix) {
    // An empty argument, one with a zero byte inside and one beyond ASCII: none would survive a
    // format that relies on terminators or trimming.
    std::vector<std::string> args = {"/usr/bin/velto", "--run-macro", " a b ", "", std::string("x\0y", 3), "été ✓"};
    std::string cwd = "/home/user/some folder";
    std::string bytes = frame::encode(args, cwd);
    auto whole = frame::decode(bytes);
    ASSERT_TRUE(whole.has_value());
    EXPECT_FALSE(whole->need_more);
    EXPECT_EQ(whole->message.args, args);
    EXPECT_EQ(whole->message.cwd, cwd);
    // A stream socket may split a message at any byte, so every proper prefix, the empty one
    // included, must ask for more and not count as an error.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        auto part = frame::decode(bytes.substr(0, n));
        ASSERT_TRUE(part.has_value()) << "prefix " << n;
        EXPECT_TRUE(part->need_more) << "prefix " << n;
    }
    // One message per connection: a byte too many is an error and not the start of another
    // message.
    EXPECT_FALSE(frame::decode(bytes + "x").has_value()) << "trailing bytes";
    EXPECT_FALSE(frame::decode("VSJ1").has_value()) << "another magic";
}

TEST(SingleInstance, SecondProcessHandsItsArgumentsAndDirectoryToTheFirst) {
    velto::test::TempDir tmp;
    auto first = SingleInstance::acquire(tmp / "instance");
    ASSERT_TRUE(first.has_value()) << first.error().message;
    ASSERT_TRUE(first->is_primary());
    Inbox inbox;
    ASSERT_TRUE(first->listen(inbox.handler()));

    fs::create_directory(tmp / "work dir");
    // The second entry is the folder for the helper. The third is not "--serve", so the helper
    // hands over and ends.
    const std::vector<std::string> argv = {kHelper, (tmp / "instance").string(), "--run-macro", " m-1 ", "", "été ✓"};
    auto second = spawn(argv, tmp / "work dir", false);
    ASSERT_TRUE(second);
    // Code 0 means handed over; 3 would mean that the helper became the primary itself.
    EXPECT_EQ(second->wait_exit(in_seconds(10)), 0);

    auto got = inbox.next(in_seconds(10));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->args, argv);
    EXPECT_EQ(got->cwd, (tmp / "work dir").string());
    std::lock_guard lock(inbox.mutex);
    EXPECT_EQ(inbox.thread_name, "velto-instance") << "the listener is one of the program's named threads";
}

TEST(SingleInstance, HandsOverToAnotherRunningProcess) {
    velto::test::TempDir tmp;
    auto first = spawn({kHelper, (tmp / "instance").string(), "--serve"}, tmp.path(), true);
    ASSERT_TRUE(first);
    // The helper prints this only after it has called listen, so the hand-off below finds it
    // ready.
    ASSERT_EQ(first->read_line(in_seconds(10)), "READY");

    // Arguments and folder are given explicitly here, so the helper's output can be compared with
    // known values and not with the command line of the test.
    auto second = SingleInstance::acquire_with({"velto", "--minimized"}, "/somewhere", tmp / "instance");
    ASSERT_TRUE(second.has_value()) << second.error().message;
    EXPECT_EQ(second->role(), SingleInstance::Role::HandedOver);

    auto line = first->read_line(in_seconds(10));
    ASSERT_TRUE(line.has_value());
    auto j = nlohmann::json::parse(*line);
    EXPECT_EQ(j["args"], nlohmann::json({"velto", "--minimized"}));
    EXPECT_EQ(j["cwd"], "/somewhere");

    ::close(std::exchange(first->to_child, -1));
    // Closing its stdin ended the helper's read loop, so it leaves with 0. The field was set to -1
    // in the same step, which keeps the destructor from closing the descriptor twice.
    EXPECT_EQ(first->wait_exit(in_seconds(10)), 0);
    // Once the first has ended, the lock is free again.
    auto third = SingleInstance::acquire_with({"velto"}, "/", tmp / "instance");
    ASSERT_TRUE(third.has_value()) << third.error().message;
    EXPECT_TRUE(third->is_primary());
}

TEST(SingleInstance, SecondProcessWaitsForAFirstThatIsStillStarting) {
    velto::test::TempDir tmp;
    fs::path dir = tmp / "instance";
    // The folder must be private to the user, or acquiring it would be refused for that reason
    // alone.
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    // Play a first process that has the lock but no listener yet.
    int lock = ::open((dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The lock belongs to this opening of the file, so anyone who opens the file anew competes for
    // it, even within the same process.
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    auto second = spawn({kHelper, dir.string(), "late"}, tmp.path(), false);
    ASSERT_TRUE(second);
    auto deadline = in_seconds(5);
    // Waits until the helper has the lock file open, which proves that it started while no socket
    // existed yet.
    while (!has_open_file(second->pid, dir / "instance.lock") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(has_open_file(second->pid, dir / "instance.lock"));

    // Now start listening, as the first process does once it is ready.
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (dir / "instance.sock").c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    pollfd p{listener, POLLIN, 0};
    // accept would block for good if the helper had given up, so the wait for its connection is
    // limited to 5 seconds.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    int conn = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(conn, 0);
    std::string bytes;
    frame::DecodeResult result;
    result.need_more = true;
    // The message may come in pieces, so everything received so far is decoded from the start
    // until no more is needed.
    while (result.need_more) {
        char buf[1024];
        pollfd q{conn, POLLIN, 0};
        ASSERT_EQ(::poll(&q, 1, 5000), 1);
        ssize_t n = ::recv(conn, buf, sizeof(buf), 0);
        ASSERT_GT(n, 0);
        bytes.append(buf, static_cast<std::size_t>(n));
        auto decoded = frame::decode(bytes);
        ASSERT_TRUE(decoded.has_value());
        result = *decoded;
    }
    EXPECT_EQ(result.message.args, (std::vector<std::string>{kHelper, dir.string(), "late"}));
    char ack = '\x06';
    // The helper waits for this single byte before it counts the message as delivered and exits
    // with 0.
    ASSERT_EQ(::send(conn, &ack, 1, MSG_NOSIGNAL), 1);
    EXPECT_EQ(second->wait_exit(in_seconds(10)), 0);
    ::close(conn);
    ::close(listener);
    ::close(lock);
}

TEST(SingleInstance, StaleSocketOfAnEndedProcessIsReplaced) {
    velto::test::TempDir tmp;
    fs::path dir = tmp / "instance";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, (dir / "instance.sock").c_str(), sizeof(addr.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);  // the name stays, with nobody behind it
    }
    // Nobody holds the lock, so the leftover name must not pass for a running instance. Binding to
    // it as it stands would fail with "address in use".
    auto first = SingleInstance::acquire(dir);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    ASSERT_TRUE(first->is_primary());
    Inbox inbox;
    first->listen(inbox.handler());

    auto second = spawn({kHelper, dir.string(), "again"}, tmp.path(), false);
    // Exit code 0 proves that the new socket is reachable under the old name.
    EXPECT_EQ(second->wait_exit(in_seconds(10)), 0);
    auto got = inbox.next(in_seconds(10));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->args.back(), "again");
}

TEST(SingleInstance, RefusesAFolderThatIsNotPrivatelyOurs) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& elsewhere)> make;
        bool needs_root;
    };
    // The modes are set with chmod because mkdir applies the umask: 0770 under 022 would give 0750
    // and miss the group-writable case.
    const std::vector<Case> cases = {
        {"open to others",
         [](const fs::path& d, const fs::path&) {
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0755);
         },
         false},
        {"group writable",
         [](const fs::path& d, const fs::path&) {
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0770);
         },
         false},
        {"link to a private folder", [](const fs::path& d, const fs::path& e) { fs::create_symlink(e, d); }, false},
        {"a plain file", [](const fs::path& d, const fs::path&) { std::fclose(std::fopen(d.c_str(), "w")); }, false},
        {"another user's",
         [](const fs::path& d, const fs::path&) {
             ::mkdir(d.c_str(), 0700);
             [[maybe_unused]] int r = ::chown(d.c_str(), 65534, 65534);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root may give a folder away. For anyone else chown fails, the folder stays private
        // and there is nothing to refuse.
        if (c.needs_root && ::geteuid() != 0) continue;
        velto::test::TempDir tmp;
        fs::path elsewhere = tmp / "elsewhere";
        // The target of the link is private and our own, so the link is the only reason left for a
        // refusal.
        ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
        c.make(tmp / "instance", elsewhere);
        auto r = SingleInstance::acquire_with({"velto"}, "/", tmp / "instance");
        ASSERT_FALSE(r.has_value());
        EXPECT_NE(r.error().message.find("instance folder"), std::string::npos) << r.error().message;
        // The flag tells a bad folder from a busy one; here no other instance was met.
        EXPECT_FALSE(r.error().held_elsewhere);
        // No file behind the link shows that the refusal came before anything was created.
        EXPECT_FALSE(fs::exists(elsewhere / "instance.lock"));
        EXPECT_FALSE(fs::exists(elsewhere / "instance.sock"));
    }
}

TEST(SingleInstance, FolderFollowsTheRuntimeFolderOrFallsBackToAPrivateTemporaryOne) {
    velto::test::TempDir tmp;
    fs::create_directory(tmp / "run");
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", (tmp / "run").c_str());
        EXPECT_EQ(SingleInstance::default_directory().value(), tmp / "run" / "com.velto.app");
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
    // The user's number is part of the name, so users who share a temporary folder get separate
    // ones: user 1000 gets velto-1000.
    const fs::path expected = tmp / ("velto-" + std::to_string(::getuid()));
    EXPECT_EQ(SingleInstance::default_directory().value(), expected);

    auto first = SingleInstance::acquire();
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_TRUE(first->is_primary());
    EXPECT_EQ(first->directory(), expected);
    struct stat st {};
    // lstat looks at the name itself, so a link to a folder would not pass as one.
    ASSERT_EQ(::lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::exists(expected / "instance.lock"));
    // The socket is there although listen has not been called.
    EXPECT_TRUE(fs::exists(expected / "instance.sock"));
}

TEST(SingleInstance, MalformedOrStalledSendersAreIgnoredAndOthersStillServed) {
    velto::test::TempDir tmp;
    fs::path dir = tmp / "instance";
    auto first = SingleInstance::acquire_with({"velto"}, "/", dir);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    Inbox inbox;
    first->listen(inbox.handler());

    // Gives the four bytes of the number in the machine's own byte order.
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The magic is followed by the argument count, then a length and the bytes for each argument.
    // "cut short" announces two arguments, the first of 5 bytes, and sends 3, so only the end of
    // input shows that the rest will not come.
    const std::vector<std::pair<const char*, std::string>> junk = {
        {"not our protocol", "GET / HTTP/1.0\r\n\r\n"},
        {"too many arguments", "VSI1" + u32(1u << 30)},
        {"argument longer than the limit", "VSI1" + u32(1) + u32(0x7fffffff)},
        {"cut short", "VSI1" + u32(2) + u32(5) + "abc"},
        {"nothing at all", ""},
    };
    for (const auto& [name, bytes] : junk) {
        SCOPED_TRACE(name);
        int fd = connect_to(dir / "instance.sock");
        ASSERT_GE(fd, 0);
        // Shutting down the sending side afterwards marks the end of the input, while the answer
        // can still be read.
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        ::shutdown(fd, SHUT_WR);
        EXPECT_EQ(answer_of(fd, in_seconds(10)), std::string()) << "refused without an acknowledgement";
        ::close(fd);
    }
    // A sender that connects and never writes holds the listener only for a while.
    int staller = connect_to(dir / "instance.sock");
    ASSERT_GE(staller, 0);
    // The stalled connection was made first and stays open, so this hand-off has to get through in
    // spite of it.
    auto second = SingleInstance::acquire_with({"velto", "--run-macro", "m"}, "/tmp", dir);
    ASSERT_TRUE(second.has_value()) << second.error().message;
    EXPECT_EQ(second->role(), SingleInstance::Role::HandedOver);
    ::close(staller);

    auto got = inbox.next(in_seconds(10));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->args, (std::vector<std::string>{"velto", "--run-macro", "m"}));
    EXPECT_EQ(got->cwd, "/tmp");
    // None of the five malformed messages, nor the silent sender, reached the handler.
    EXPECT_EQ(inbox.size(), 0u);
}

TEST(SingleInstance, AHundredIdleConnectionsDoNotKeepAHandOffOut) {
    velto::test::TempDir tmp;
    fs::path dir = tmp / "instance";
    auto first = SingleInstance::acquire_with({"velto"}, "/", dir);
    ASSERT_TRUE(first.has_value()) << first.error().message;
    Inbox inbox;
    first->listen(inbox.handler());

    // Connections of the same user that never write: without a deadline of their own they
    // would hold the listener one after the other for far longer than a hand-off may take.
    std::vector<int> idle;
    const auto deadline = in_seconds(10);
    while (idle.size() < 100 && Clock::now() < deadline) {
        // Non-blocking, because connecting to a Unix socket with a full queue would otherwise
        // wait; here it fails with EAGAIN and is tried again with a new socket.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, (dir / "instance.sock").c_str(), sizeof(addr.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            // Kept open and silent until the hand-off is through.
            idle.push_back(fd);
            continue;
        }
        ASSERT_EQ(errno, EAGAIN) << std::strerror(errno);  // the queue is full for now
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(idle.size(), 100u) << "the listener takes connections in while others stay idle";

    auto second = spawn({kHelper, dir.string(), "--run-macro", "m-100"}, tmp.path(), false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->wait_exit(in_seconds(10)), 0) << "handed over within its 5 s";
    auto got = inbox.next(in_seconds(10));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->args.back(), "m-100");
    for (int fd : idle) ::close(fd);
}

TEST(SingleInstance, ALockHolderThatNeverListensGivesAClearErrorAfterTheDeadline) {
    velto::test::TempDir tmp;
    fs::path dir = tmp / "instance";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    int lock = ::open((dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    auto started = Clock::now();
    auto r = SingleInstance::acquire_with({"velto"}, "/", dir);
    auto waited = Clock::now() - started;
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().message.find("did not take the hand-off within 5 s"), std::string::npos) << r.error().message;
    EXPECT_TRUE(r.error().held_elsewhere) << "a second start must not run as a second instance";
    // The 100 ms below the 5 s are slack for timing; an error that came early would fail here.
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    ::close(lock);
}

TEST(SingleInstance, BecomesTheFirstWhenTheHolderEndsWhileItWaits) {
    velto::test::TempDir tmp;
    fs::path dir = tmp / "instance";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const fs::path lock_path = dir / "instance.lock";
    int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // Release the lock once the waiting side has opened the lock file too.
    std::thread holder([&] {
        auto deadline = in_seconds(5);
        auto opened = [&] {
            int n = 0;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
                std::error_code ec2;
                if (fs::read_symlink(e.path(), ec2) == lock_path) ++n;
            }
            // One descriptor is the test's own and the second comes from acquire_with, so two mean
            // that it has reached the lock file.
            return n >= 2;
        };
        while (!opened() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(lock);
    });
    auto r = SingleInstance::acquire_with({"velto"}, "/", dir);
    // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable ends the whole program.
    holder.join();
    ASSERT_TRUE(r.has_value()) << r.error().message;
    // No socket existed at any time, so success can only come from getting the freed lock.
    EXPECT_TRUE(r->is_primary());
}
