/*
 * Checks what the program decides while starting, in two ways. Most tests call a single function
 * with its inputs passed in, often row by row from a table, so the machine's own environment and
 * arguments play no part. The last test runs the built program instead: it prepares an instance
 * folder, starts the program through run_velto with its folders moved into a temporary one, and
 * then reads the exit code and the log file. The folder must be ready before the start, and a lock
 * taken for a case is kept until the program has ended.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "app/shell/navigation.hpp"
#include "app/shell/paths.hpp"
#include "app/shell/shell.hpp"
#include "app/startup/setup.hpp"
#include "app/windows/icon.hpp"
#include "core/executions.hpp"
#include "temp_dir.hpp"

extern char** environ;

namespace {

using namespace velto::app;

// The flag must match a whole argument, letter for letter, but may stand anywhere, even in the
// first place.
TEST(StartHidden, OnlyTheExactFlagOrAPendingLaunch) {
    velto::core::PendingDesktopLaunch none;
    struct Case {
        std::vector<std::string> args;
        bool hidden;
    } cases[] = {
        {{"velto"}, false},
        {{"velto", "--minimized"}, true},
        {{"velto", "--run-macro", "m", "--minimized"}, true},
        {{"velto", "--Minimized"}, false},
        {{"velto", "--minimized=true"}, false},
        {{"velto", " --minimized"}, false},
        {{"--minimized"}, true},  // the program path takes part in the search
    };
    for (const auto& c : cases) EXPECT_EQ(startup::starts_hidden(c.args, none), c.hidden) << testing::PrintToString(c.args);

    // A macro launch that is waiting hides the window even without the flag.
    velto::core::PendingDesktopLaunch pending(velto::core::DesktopMacroLaunch{"m-1", false});
    EXPECT_TRUE(startup::starts_hidden({"velto"}, pending));
}

// nullptr stands for a variable that is not set, and an empty MALLOC_ARENA_MAX counts the same.
// The tunables are a list joined by colons, so arena_max must be found behind other entries too,
// while a list without it leaves the limit in place. Either variable alone is enough to keep the
// user's choice.
TEST(MallocArenas, LimitedUnlessTheUserChoseALimit) {
    const struct {
        const char* malloc_arena_max;
        const char* glibc_tunables;
        bool limited;
    } cases[] = {
        {nullptr, nullptr, true},
        {"", nullptr, true},
        {"8", nullptr, false},
        {nullptr, "glibc.malloc.tcache_count=0", true},
        {nullptr, "glibc.malloc.arena_max=8", false},
        {nullptr, "glibc.malloc.check=3:glibc.malloc.arena_max=1", false},
        {"1", "glibc.malloc.tcache_count=0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startup::limits_malloc_arenas(c.malloc_arena_max, c.glibc_tunables), c.limited)
            << (c.malloc_arena_max ? c.malloc_arena_max : "(unset)") << " / "
            << (c.glibc_tunables ? c.glibc_tunables : "(unset)");
}

TEST(Paths, ApplicationDataFolderFollowsXdgRules) {
    // Makes a lookup that answers from a map of its own instead of the process's environment. The
    // map is captured by value, because the one passed in is gone when env returns.
    auto env = [](std::map<std::string, std::string> vars) -> shell::EnvLookup {
        return [vars](const char* name) -> std::optional<std::string> {
            auto it = vars.find(name);
            return it == vars.end() ? std::nullopt : std::optional(it->second);
        };
    };
    EXPECT_EQ(shell::app_data_dir_from(env({{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}})).value(),
              "/x/data/com.velto.app");
    EXPECT_EQ(shell::app_data_dir_from(env({{"HOME", "/home/u"}})).value(), "/home/u/.local/share/com.velto.app");
    EXPECT_EQ(shell::app_data_dir_from(env({{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}})).value(),
              "/home/u/.local/share/com.velto.app");
    // The XDG rules call for absolute paths, so a relative one is ignored and the default below
    // HOME is used, as for an empty value.
    EXPECT_EQ(shell::app_data_dir_from(env({{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}})).value(),
              "/home/u/.local/share/com.velto.app");
    EXPECT_EQ(shell::app_cache_dir_from(env({{"HOME", "/home/u"}})).value(), "/home/u/.cache/com.velto.app");
}

TEST(PageAddress, RootForTheMainPageOtherwiseAsGiven) {
    EXPECT_EQ(shell::page_url("index.html"), "velto://localhost/");
    EXPECT_EQ(shell::page_url("index.html?overlay=1"), "velto://localhost/index.html?overlay=1");
    EXPECT_TRUE(shell::is_our_origin("velto://localhost/"));
    EXPECT_TRUE(shell::is_our_origin("velto://localhost"));
    EXPECT_TRUE(shell::is_our_origin("velto://localhost/assets/a.js?x#y"));
    // The host has to end right after "localhost": a longer name that begins the same way, or a
    // port, makes it another origin. Comparing only the start of the text would let both through.
    EXPECT_FALSE(shell::is_our_origin("velto://localhost.evil.example/"));
    EXPECT_FALSE(shell::is_our_origin("velto://localhost:8080/"));
    EXPECT_FALSE(shell::is_our_origin("https://localhost/"));
    EXPECT_FALSE(shell::is_our_origin("about:blank"));
}

TEST(Icon, PurpleQuillOnTransparentGround) {
    auto rgba = windows::quill_icon_rgba();
    ASSERT_EQ(rgba.size(), 4096u);
    // Four bytes a pixel, row after row, with alpha last. For (31, 31) that is (31 * 32 + 31) * 4
    // + 3 = 4095, the last byte of the 4096.
    auto alpha = [&](int x, int y) { return rgba[(y * 32 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);  // corners away from the quill stay clear
    EXPECT_EQ(alpha(31, 31), 0);
    int purple = 0;
    // Counts pixels that are fully opaque, with blue more than 60 above green and red above green.
    // Half-clear edge pixels are left out, so the count does not hang on how the edges are
    // smoothed.
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i + 3] == 255 && rgba[i + 2] > rgba[i + 1] + 60 && rgba[i] > rgba[i + 1]) ++purple;
    EXPECT_GT(purple, 60);
}

}  // namespace

namespace {

TEST(Navigation, OnlyOurOriginInTheTopFrameAndUserLinksGoOutside) {
    using velto::app::shell::judge_navigation;
    using velto::app::shell::NavigationKind;
    // `allow` lets the view go there itself, and `outside` hands the address to the desktop. No
    // row expects both, and a row with neither is simply dropped. A Response is told apart by its
    // frame, so its rows carry no address.
    struct Case {
        shell::NavigationKind kind;
        const char* uri;
        bool main_frame;
        bool gesture;
        bool allow;
        bool outside;
    } cases[] = {
        {shell::NavigationKind::Navigation, "velto://localhost/macros", false, false, true, false},
        {shell::NavigationKind::Navigation, "https://example.org/help", false, true, false, true},
        {shell::NavigationKind::Navigation, "https://example.org/help", false, false, false, false},  // script, not the user
        {shell::NavigationKind::Navigation, "mailto:someone@example.org", false, true, false, true},
        {shell::NavigationKind::Navigation, "file:///etc/passwd", false, true, false, false},
        {shell::NavigationKind::Navigation, "javascript:alert(1)", false, true, false, false},
        {shell::NavigationKind::Navigation, "about:blank", false, true, false, false},
        {shell::NavigationKind::Navigation, "velto://localhost.example.org/", false, true, false, false},
        {shell::NavigationKind::NewWindow, "velto://localhost/", false, true, false, false},
        {shell::NavigationKind::NewWindow, "https://example.org/", false, true, false, true},
        {shell::NavigationKind::Response, "", true, false, true, false},
        {shell::NavigationKind::Response, "", false, false, false, false},  // a frame's document
    };
    for (const auto& c : cases) {
        auto v = shell::judge_navigation(c.kind, c.uri, c.main_frame, c.gesture);
        EXPECT_EQ(v.allow, c.allow) << c.uri;
        EXPECT_EQ(v.open_outside, c.outside) << c.uri;
    }
}

}  // namespace

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The program itself, started with its XDG folders inside the test's own folder and no
// display, so it never reaches a desktop; answers its exit code (nothing when it had not
// ended by the deadline, after which it is killed).
std::optional<int> run_velto(const fs::path& root, Clock::time_point deadline) {
    std::vector<std::string> env;
    // The test's own environment is passed on except for what would lead the program to the user's
    // folders, display or session bus. The "=" in "HOME=" keeps other names that merely begin with
    // HOME.
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        bool ours = v.starts_with("XDG_") || v.starts_with("HOME=") || v.starts_with("DISPLAY=") ||
                    v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("DBUS_SESSION_BUS_ADDRESS=");
        if (!ours) env.emplace_back(v);
    }
    // "run" is not made here: the caller has to create it beforehand with the mode it wants.
    for (const char* dir : {"home", "data", "config", "cache"}) fs::create_directories(root / dir);
    env.push_back("HOME=" + (root / "home").string());
    env.push_back("XDG_RUNTIME_DIR=" + (root / "run").string());
    env.push_back("XDG_DATA_HOME=" + (root / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (root / "cache").string());
    // These pointers lead into the strings of `env`, which must not change or grow from here on.
    // execve needs the null at the end.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = VELTO_EXE;
    char* argv[] = {exe.data(), nullptr};

    pid_t pid = ::fork();
    // All strings were built before the fork, so the child makes only system calls until execve.
    // If that fails, the exit code 121 tells it from the program's own end.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execve(argv[0], argv, envp.data());
        ::_exit(121);
    }
    while (Clock::now() < deadline) {
        int status = 0;
        // A program ended by a signal answers 128 plus its number, as in a shell: an abort, signal
        // 6, gives 134.
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

std::string read_file(const fs::path& p) {
    // A file that can't be opened gives an empty text, so a missing log fails the search for the
    // expected line.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SecondStart, FailuresOfTheSingleInstanceCheckReachTheLogFile) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& instance_dir)> prepare;
        std::optional<int> exit_code;  // when the case decides it
        const char* logged;
    };
    // Kept outside the cases so that the lock survives `prepare`; -1 means that none is held.
    int lock = -1;
    const std::vector<Case> cases = {
        // A running Velto that holds the lock but never answers: no second full instance.
        {"another holds the lock",
         [&](const fs::path& d) {
             fs::create_directories(d);
             ::chmod(d.c_str(), 0700);
             // The lock lasts as long as this descriptor is open in the test. O_CLOEXEC drops the
             // started program's inherited copy, so the program meets the lock as one held by
             // somebody else.
             lock = ::open((d / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
         },
         1, "Velto is already running but did not take this start's command line; this start ends: "},
        // Nothing is known of another instance: the start goes on, saying so.
        {"the folder is unsafe",
         [](const fs::path& d) {
             fs::create_directories(d);
             ::chmod(d.c_str(), 0755);
         },
         std::nullopt, "Single-instance check failed, running without it: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velto::test::TempDir tmp;
        fs::create_directories(tmp / "run");
        ::chmod((tmp / "run").c_str(), 0700);
        c.prepare(tmp / "run" / "com.velto.app");
        // Half a minute is only the upper bound; a program still running then is killed and the
        // next check fails.
        auto code = run_velto(tmp.path(), Clock::now() + std::chrono::seconds(30));
        ASSERT_TRUE(code.has_value()) << "ended by itself";
        // In the second case the start goes on past the check, and how it ends without a display
        // is not this test's matter.
        if (c.exit_code) {
            EXPECT_EQ(code, c.exit_code);
        }
        std::string log = read_file(tmp / "data" / "com.velto.app" / "logs" / "velto.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Closing gives up the lock, after the program has ended and its log was read. The
        // exchange puts -1 back, so the next case does not close the same number again.
        if (lock >= 0) ::close(std::exchange(lock, -1));
    }
}

}  // namespace
