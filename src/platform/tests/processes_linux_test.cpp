/*
 * Runs real programs and checks how they are started, listed, ended and launched through an
 * elevation helper, comparing the answers with /proc and the kernel's own calls. Started programs
 * change state in their own time, so such checks poll through eventually() rather than look once.
 * Programs that would outlive a failed assertion are held by an Ends guard. The first test expects
 * this process to have no children, so a test that forks must also collect its child.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/linux/processes_linux.hpp"
#include "temp_dir.hpp"

namespace velto::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Joins the process id and up to six digits of the clock, so that names from parallel or repeated
// runs are unlikely to meet.
std::string unique(std::string_view stem) {
    return std::string(stem) + "-" + std::to_string(getpid()) + "-" +
           std::to_string(steady_clock::now().time_since_epoch().count() % 1000000);
}

// Gives the test program a path of its own, which lets a test recognise it by name and by its exe
// link. An existing target makes the copy throw.
fs::path copy_linger(const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(VELTO_LINGER, to);
    fs::permissions(to, fs::perms::owner_all);
    return to;
}

// The stream must be closed before the script is started, because Linux refuses to execute a file
// that is open for writing. The temporary closes at the end of its statement.
void write_script(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
}

// Files under /proc report a size of zero, so the content is streamed to its end rather than read
// by size. A file that cannot be opened gives an empty string, which lets callers poll for one
// that does not exist yet.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Alive and not a zombie waiting for its parent.
bool running(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return false;
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // blanks or a closing one. In "12 (a) b) S 1" the last parenthesis is the one after b, and two
    // characters on is S.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Stricter than !running(): a zombie keeps its /proc entry, so this turns true only once the
// process has been collected.
bool gone(std::uint32_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = steady_clock::now() + limit;
    while (steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The last sleep can run past the deadline, so the condition gets one more try. This also
    // means a limit of zero still checks once.
    return condition();
}

// Ends a process this test started, whatever the test's outcome.
struct Ends {
    // Zero means nothing is left to end. Tests reset it once the process has ended, since the
    // system may hand the same id to another process.
    std::uint32_t pid = 0;
    ~Ends() {
        if (pid != 0) kill(static_cast<pid_t>(pid), SIGKILL);
    }
};

TEST(LinuxProcessesTest, StartsTheVeryPathWithItselfAsTheOnlyArgumentAndLeavesNoChild) {
    test::TempDir dir;
    // A path with blanks beside a program named like its first word: only the whole path runs.
    const fs::path program = copy_linger(dir / "my apps" / unique("linger tool"));
    const fs::path decoy = dir / "my";
    const fs::path marker = dir / "decoy-ran";
    write_script(decoy, "touch '" + marker.string() + "'");

    auto processes = linux::create_processes();
    auto pid = processes->start(program.string());
    ASSERT_TRUE(pid) << pid.error();
    Ends end{*pid};
    ASSERT_TRUE(eventually([&] {
        // The kernel ends each argument in cmdline with a NUL byte, so the path followed by a
        // single NUL proves that there is one argument and that the blanks did not split it.
        return read_file("/proc/" + std::to_string(*pid) + "/cmdline") == program.string() + '\0';
    })) << read_file("/proc/" + std::to_string(*pid) + "/cmdline");
    EXPECT_TRUE(running(*pid));
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*pid) + "/exe"), program);
    EXPECT_FALSE(fs::exists(marker));

    // Handed to the system's reaper at once: the program is nobody's child here.
    EXPECT_NE(processes->parent_of(*pid), processes->own_pid());
    errno = 0;
    // With a child still running this call would return 0. Only -1 with ECHILD shows that no child
    // exists, running or ended.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // In a session of its own.
    EXPECT_EQ(getsid(static_cast<pid_t>(*pid)), static_cast<pid_t>(*pid));

    auto listed = processes->list();
    ASSERT_TRUE(listed) << listed.error();
    // The name is compared in full. The kernel's short process name stops at 15 characters, which
    // this file name normally exceeds, so a listing built on the short name would not match.
    EXPECT_NE(std::find(listed->begin(), listed->end(),
                        RunningProcess{*pid, program.filename().string(), static_cast<std::uint32_t>(getuid())}),
              listed->end());

    ASSERT_TRUE(processes->terminate(*pid));
    // Waits for the program to stop running, not for its entry to vanish, because when the reaper
    // collects it is outside this test's control.
    EXPECT_TRUE(eventually([&] { return !running(*pid); }));
    end.pid = 0;
}

TEST(LinuxProcessesTest, AProgramThatCannotStartAnswersTheSystemsReason) {
    test::TempDir dir;
    auto processes = linux::create_processes();
    auto missing = processes->start((dir / "nothing here").string());
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();

    // The file has no execute bit, so the start is refused even when the tests run as root.
    const fs::path plain = dir / "not-executable";
    std::ofstream(plain) << "data";
    auto refused = processes->start(plain.string());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("Permission denied"), std::string::npos) << refused.error();

    // The length of 11 keeps the NUL and the x after the nine characters of "/bin/true". Taken as
    // a C string the path would be cut at the NUL and a different, existing program would run, so
    // it must be refused.
    EXPECT_FALSE(processes->start(std::string("/bin/true\0x", 11)));
}

TEST(LinuxProcessesTest, TheOwnProcessAndItsParentAreListed) {
    auto processes = linux::create_processes();
    EXPECT_EQ(processes->own_pid(), static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(processes->own_uid(), static_cast<std::uint32_t>(getuid()));
    EXPECT_EQ(processes->parent_of(processes->own_pid()), static_cast<std::uint32_t>(getppid()));
    EXPECT_EQ(processes->parent_of(0), std::nullopt);
    auto listed = processes->list();
    ASSERT_TRUE(listed) << listed.error();
    const std::string own_name = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_NE(
        std::find(listed->begin(), listed->end(), RunningProcess{processes->own_pid(), own_name, processes->own_uid()}),
        listed->end());
}

// A child of this test that runs as another user: listed with that user as its owner.
TEST(LinuxProcessesTest, EachProcessIsListedWithTheUserItRunsAs) {
    if (getuid() != 0) GTEST_SKIP() << "only root can start a process as another user";
    constexpr uid_t kNobody = 65534;
    const pid_t child = fork();
    if (child == 0) {
        // The forked child leaves through _exit so that it never returns into the test runner it
        // was copied from.
        if (setresuid(kNobody, kNobody, kNobody) != 0) _exit(1);
        for (;;) pause();
    }
    ASSERT_GT(child, 0);
    auto processes = linux::create_processes();
    // A failed listing and a child that is not listed both give no value, which the poll below
    // treats as not yet.
    auto owner = [&]() -> std::optional<std::uint32_t> {
        auto listed = processes->list();
        if (!listed) return std::nullopt;
        for (const RunningProcess& p : *listed)
            if (p.pid == static_cast<std::uint32_t>(child)) return p.owner_uid;
        return std::nullopt;
    };
    // The child may first be listed under root, before it has switched, hence the wait. The result
    // is checked only after the child is killed and collected, so a failure leaves nothing behind.
    const bool switched = eventually([&] { return owner() == kNobody; });
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(switched);
}

TEST(LinuxProcessesTest, AProcessThatHasEndedIsNotListed) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // Not collected yet: a zombie of this test's.
    ASSERT_TRUE(eventually([&] {
        std::ifstream in("/proc/" + std::to_string(child) + "/stat");
        std::string stat;
        return std::getline(in, stat) && stat.find(") Z ") != std::string::npos;
    }));
    // The listing must be taken before waitpid, which removes the zombie. The assertion comes
    // after it, so an early return cannot leave the child uncollected.
    auto listed = linux::create_processes()->list();
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_TRUE(std::none_of(listed->begin(), listed->end(),
                             [&](const RunningProcess& p) { return p.pid == static_cast<std::uint32_t>(child); }));
}

// kill() takes 0 as the caller's own group, and 0x80000000 turns negative as a pid_t, which also
// addresses a group. Had either signal gone out, the child would die from it instead of exiting
// with 7.
TEST(LinuxProcessesTest, IdsThatNameAGroupAreNeverSignalled) {
    // In a session of its own, so a signal to "my group" would reach this child only.
    EXPECT_EXIT(
        {
            setsid();
            auto processes = linux::create_processes();
            const bool refused = !processes->terminate(0) && !processes->terminate(0x80000000u);
            _exit(refused ? 7 : 1);
        },
        testing::ExitedWithCode(7), "");
}

TEST(LinuxProcessesTest, TheElevationHelperGetsTheAbsolutePathAndIsPolledOnce) {
    test::TempDir dir;
    const fs::path args = dir / "args";
    const fs::path helper = dir / "helper";
    // Writes one argument per line, so a path split at its blanks would show as several lines. The
    // exit code comes from an environment variable that the helper inherits, which is why it is
    // set before the start.
    write_script(helper, "printf '%s\\n' \"$@\" > '" + args.string() + "'\nexit \"${VELTO_TEST_EXIT:-0}\"");

    struct Case {
        const char* exit;
        ChildExit expected;
    };
    for (const Case c : {Case{"0", {false, 0}}, Case{"3", {false, 3}}}) {
        setenv("VELTO_TEST_EXIT", c.exit, 1);
        auto processes = linux::create_processes(helper.string());
        // Removes the previous row's output, so the final check cannot pass on an old file.
        fs::remove(args);
        auto child = processes->start_elevated((dir / "it's a tool").string());
        ASSERT_TRUE(child) << child.error();
        std::optional<ChildExit> seen;
        ASSERT_TRUE(eventually([&] {
            auto polled = (*child)->poll();
            // A poll can answer an error, still running, or an exit. Only the exit ends the wait.
            if (polled && *polled) seen = *polled;
            return seen.has_value();
        }));
        EXPECT_EQ(*seen, c.expected);
        // The system hands out an exit status only once, so the child object has to remember it to
        // answer again.
        EXPECT_EQ((*child)->poll().value(), c.expected) << "a second look answers the same";
        EXPECT_EQ(read_file(args), (dir / "it's a tool").string() + "\n");
    }
    unsetenv("VELTO_TEST_EXIT");

    // A relative path reaches the helper made absolute.
    auto processes = linux::create_processes(helper.string());
    auto child = processes->start_elevated("relative/tool");
    ASSERT_TRUE(child) << child.error();
    // The file may still hold the last row's path until the helper overwrites it, so the wait is
    // for the content and not for the file.
    ASSERT_TRUE(eventually([&] { return read_file(args) == (fs::current_path() / "relative/tool").string() + "\n"; }))
        << read_file(args);
}

TEST(LinuxProcessesTest, AHelperStillRunningAtThePollIsReapedWhenItEnds) {
    test::TempDir dir;
    const fs::path pid_file = dir / "pid";
    const std::string name = unique("velto-elevate");
    // exec keeps the shell's process id, so the id in the file is that of the sleeping program and
    // the signal below reaches it directly.
    write_script(dir / name, "echo $$ > '" + pid_file.string() + "'\nexec sleep 30");
    // PATH is copied because setenv can invalidate the pointer getenv returned. It is restored
    // ahead of the assertion, so a failed start does not leak the change into other tests.
    const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    // Found on the search path by its bare name, as pkexec is.
    setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);
    auto processes = linux::create_processes(name);
    auto child = processes->start_elevated("/opt/tool");
    setenv("PATH", old_path.c_str(), 1);
    ASSERT_TRUE(child) << child.error();

    // The shell creates the file before it writes the id, so the wait is for content; stoul would
    // throw on an empty string.
    ASSERT_TRUE(eventually([&] { return !read_file(pid_file).empty(); }));
    const auto pid = static_cast<std::uint32_t>(std::stoul(read_file(pid_file)));
    Ends end{pid};
    auto polled = (*child)->poll();
    ASSERT_TRUE(polled) << polled.error();
    EXPECT_EQ(*polled, std::nullopt);

    // Dropping the handle while the helper runs leaves no later poll to collect it, so its entry
    // can vanish only if collecting does not depend on the handle.
    child->reset();  // nobody looks at it again
    kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_TRUE(eventually([&] { return gone(pid); })) << "left as a zombie";
    end.pid = 0;
}

TEST(LinuxProcessesTest, AMissingHelperIsAnError) {
    auto processes = linux::create_processes("/nonexistent/velto-helper");
    // The failure must come from the start itself, not from a later poll.
    auto child = processes->start_elevated("/opt/tool");
    ASSERT_FALSE(child);
    EXPECT_NE(child.error().find("No such file or directory"), std::string::npos) << child.error();
}

}  // namespace
}  // namespace velto::platform
