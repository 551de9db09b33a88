/*
 * Tests the launch steps twice over: first against a fake process list, then against real Linux
 * processes. In the fake tests, pauses and trace lines are recorded rather than slept or printed,
 * so their order and wording can be checked exactly. An elevated launch looks for running copies,
 * ends them, waits if any ended, starts the helper, waits again and polls it once. The last test
 * copies a program under four names and checks which of them survive such a launch.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/fake/fake_processes.hpp"
#include "platform/linux/processes_linux.hpp"
#include "system/applications/launch.hpp"
#include "temp_dir.hpp"

namespace velto::system::applications {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::uint32_t>;
using Lines = std::vector<std::string>;
using platform::ChildExit;
using platform::TerminateFailure;

// Matches only the start of a line, since several trace lines end in a measured time that differs
// from run to run.
bool has_prefix(const Lines& lines, std::string_view prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

// Holds a fake process list and the tools that point at it. The pause and trace callbacks write
// into pauses and lines of this object, so a test that makes several launches clears them where it
// compares exact contents.
class LaunchTest : public ::testing::Test {
protected:
    LaunchTest() {
        tools.processes = &processes;
        tools.pause = [this](std::uint64_t ms) { pauses.push_back(ms); };
        tools.trace = [this](std::string_view line) { lines.emplace_back(line); };
        std::ofstream(tool) << "#!/bin/sh\n";
    }

    // Leaves the application and process names absent, so the outcome rests on mode, path and the
    // admin flag alone.
    ApplicationLaunchParameters request(std::string mode, std::optional<std::string> path,
                                        std::optional<bool> admin = std::nullopt) {
        ApplicationLaunchParameters p;
        p.selection_mode = std::move(mode);
        p.application_path = std::move(path);
        p.run_as_admin = admin;
        return p;
    }

    test::TempDir dir;
    const std::string tool = (dir / "tool.sh").string();
    platform::fake::FakeProcesses processes;
    LaunchTools tools;
    std::vector<std::uint64_t> pauses;
    Lines lines;
};

TEST_F(LaunchTest, ThePathIsChosenByTheSelectionMode) {
    struct Case {
        ApplicationLaunchParameters parameters;
        std::string error;
    };
    const std::string nothing = (dir / "nothing").string();
    // The first two cases pass an existing file, so the mode itself is what gets refused. With
    // "browse" an empty path still counts as given and fails as a missing file; with "existing" an
    // empty or missing path counts as no path at all.
    const std::vector<Case> cases = {
        {request("Browse", tool), "Unknown selection mode"},
        {request("", tool, true), "Unknown selection mode"},
        {request("browse", ""), "File not found: "},
        {request("browse", nothing), "File not found: " + nothing},
        {request("browse", std::nullopt), "No application path available"},
        {request("existing", ""), "No application path available"},
        {request("existing", std::nullopt), "No application path available"},
        {request("existing", nothing), "No application path available"},
        {request("existing", nothing, true), "Cannot launch as admin: no application path available"},
        {request("browse", std::nullopt, true), "Cannot launch as admin: no application path available"},
        {request("browse", nothing, true), "File not found: " + nothing},
    };
    for (const Case& c : cases) {
        auto launched = run_application_launch(c.parameters, tools);
        ASSERT_FALSE(launched) << debug_string(c.parameters);
        EXPECT_EQ(launched.error(), c.error) << debug_string(c.parameters);
    }
    // None of the eleven refusals may start or end a process, the elevated ones included.
    EXPECT_TRUE(processes.started().empty());
    EXPECT_TRUE(processes.terminated().empty());
}

TEST_F(LaunchTest, APlainLaunchAnswersTheProcessIdAndTheDisplayName) {
    // An absent flag and an explicit false must behave alike; with the two modes this makes four
    // launches.
    for (auto admin : {std::optional<bool>{}, std::optional<bool>{false}}) {
        for (const char* mode : {"browse", "existing"}) {
            lines.clear();
            auto launched = run_application_launch(request(mode, tool, admin), tools);
            ASSERT_TRUE(launched) << launched.error();
            // The fake gives ids from 5000 upwards: after the first start the list holds one
            // entry, so 1 + 4999 = 5000, and the fourth launch gets 5003.
            EXPECT_EQ(*launched, (ApplicationLaunchResult{true, "Application 'tool' launched successfully", "Launched tool",
                                                          processes.started().size() + 4999}));
            EXPECT_EQ(
                lines.front().rfind("🚀 Executing application launch: ApplicationLaunchParameters { selection_mode: \"", 0),
                0u);
            EXPECT_EQ(lines[1], "🎯 Launching app by path: " + tool);
            EXPECT_EQ(lines[2], "🚀 [NORMAL] Launching application: " + tool);
            EXPECT_EQ(lines[3], "🚀 [NORMAL] Calling CreateProcessW...");
            // This line and the next end in a time and a process id, so only their fixed beginning
            // is compared.
            EXPECT_TRUE(lines[4].starts_with("⏱️ [NORMAL] CreateProcessW completed in: ")) << lines[4];
            EXPECT_TRUE(lines[5].starts_with("✅ [NORMAL] Application launched successfully: tool (PID: ")) << lines[5];
        }
    }
    EXPECT_EQ(processes.started(), Lines(4, tool));
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(processes.terminated().empty()) << "a plain launch ends nothing";
}

TEST_F(LaunchTest, AStartTheSystemRefusesNamesItsReason) {
    // The system's own reason must reach the caller inside the longer error text.
    processes.refuse_starts("Failed to execute child process (Permission denied)");
    auto launched = launch_application_normal(tool, tools);
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error(), "Failed to launch application: " + tool +
                                    " (Linux error: Failed to execute child process (Permission denied))");

    // Only the trace is set here, with no process list given. The start, the elevated start and
    // the search must then answer errors in their usual wording.
    LaunchTools none;
    none.trace = tools.trace;
    EXPECT_TRUE(launch_application_normal(tool, none)
                    .error()
                    .starts_with("Failed to launch application: " + tool + " (Linux error: "));
    EXPECT_TRUE(launch_application_as_admin(tool, none).error().starts_with("Failed to start PowerShell command: "));
    EXPECT_EQ(find_running_processes_by_name("tool", none).error(), "Failed to create process snapshot");
}

TEST_F(LaunchTest, TheElevationHelperIsLookedAtOnceAfterAPause) {
    struct Case {
        // The poll has three outcomes: an error, no exit yet (the empty optional), or an exit. In
        // ChildExit the flag tells a signal from an exit code, so {true, 15} reads "signal: 15"
        // and {false, 1} "exit code: 1".
        std::expected<std::optional<ChildExit>, std::string> poll;
        std::optional<std::string> error;
        std::string line;
    };
    const std::vector<Case> cases = {
        {std::optional<ChildExit>{}, std::nullopt, "✅ [ADMIN] Admin launch initiated: tool (total time: "},
        {std::optional<ChildExit>{ChildExit{false, 0}}, std::nullopt,
         "✅ [ADMIN] Admin launch initiated successfully: tool (total time: "},
        {std::optional<ChildExit>{ChildExit{false, 1}}, "PowerShell command failed with status: exit code: 1", ""},
        {std::optional<ChildExit>{ChildExit{false, 126}}, "PowerShell command failed with status: exit code: 126", ""},
        {std::optional<ChildExit>{ChildExit{true, 15}}, "PowerShell command failed with status: signal: 15", ""},
        {std::unexpected(std::string("No child processes")), "Failed to check PowerShell status: No child processes", ""},
    };
    for (const Case& c : cases) {
        processes.set_elevated_poll(c.poll);
        lines.clear();
        pauses.clear();
        // The fake's counter runs on across the cases, so the check is on the difference of one.
        const int polls = processes.polls();
        auto launched = launch_application_as_admin(tool, tools);
        EXPECT_EQ(processes.polls(), polls + 1);
        // One 100 ms pause and one poll: a helper still running after that counts as a launch
        // under way, not as a failure.
        EXPECT_EQ(pauses, std::vector<std::uint64_t>{100});
        EXPECT_EQ(lines[0], "🔐 [ADMIN] Starting admin launch for: " + tool);
        EXPECT_EQ(lines[1], "🔐 [ADMIN] Using PowerShell Start-Process with -Verb RunAs...");
        EXPECT_TRUE(lines[2].starts_with("⏱️ [ADMIN] PowerShell command spawned in: ")) << lines[2];
        if (c.error) {
            ASSERT_FALSE(launched);
            EXPECT_EQ(launched.error(), *c.error);
            // A failed launch stops after the three opening lines; a good one adds a fourth,
            // checked below.
            EXPECT_EQ(lines.size(), 3u);
        } else {
            ASSERT_TRUE(launched) << launched.error();
            EXPECT_EQ(*launched, (ApplicationLaunchResult{true, "Application 'tool' launch initiated as administrator",
                                                          "Launched tool as admin", std::nullopt}));
            EXPECT_TRUE(lines[3].starts_with(c.line)) << lines[3];
        }
    }
    processes.refuse_elevated_starts("Failed to execute child process “pkexec” (No such file or directory)");
    EXPECT_EQ(launch_application_as_admin(tool, tools).error(),
              "Failed to start PowerShell command: Failed to execute child process “pkexec” (No such file or directory)");
    // Elevated starts are still refused here, yet the answer is the missing file, so the path is
    // checked before the helper is started.
    EXPECT_EQ(launch_application_as_admin((dir / "gone").string(), tools).error(),
              "File not found: " + (dir / "gone").string());
}

TEST_F(LaunchTest, RunningProcessesMatchByTheExactNameIgnoringCase) {
    // The names are picked to overlap: "bash", "ssh" and "dash" hold "sh" inside them and
    // "sh.backup" begins with it, but none of them may match "sh".
    processes.add(200, "bash");
    processes.add(201, "ssh");
    processes.add(202, "sh");
    processes.add(203, "SH");
    processes.add(204, "dash");
    processes.add(205, "sh.backup");
    processes.add(206, "Éditeur");
    struct Case {
        std::string name;
        Ids ids;
    };
    // "s" is part of listed names and "bashful" extends one, and both find nothing. "éDITEUR"
    // finds "Éditeur", so ignoring case has to work beyond ASCII.
    const std::vector<Case> cases = {
        {"sh", {202, 203}}, {"Sh", {202, 203}}, {"bash", {200}}, {"s", {}}, {"bashful", {}}, {"éDITEUR", {206}},
    };
    for (const Case& c : cases) {
        auto found = find_running_processes_by_name(c.name, tools);
        ASSERT_TRUE(found) << c.name << ": " << found.error();
        EXPECT_EQ(*found, c.ids) << c.name;
    }
    lines.clear();
    (void)find_running_processes_by_name("sh", tools);
    // The found lines show the spelling of the process itself, "SH", while the first and last
    // lines show the name that was asked for.
    EXPECT_EQ(lines, (Lines{"🔍 Searching for running processes with name: sh", "📋 Found running process: sh (PID: 202)",
                            "📋 Found running process: SH (PID: 203)", "✅ Found 2 running process(es) for: sh"}));
    lines.clear();
    (void)find_running_processes_by_name("zsh", tools);
    EXPECT_EQ(lines, (Lines{"🔍 Searching for running processes with name: zsh", "❌ No running processes found for: zsh"}));
    // Searching on its own must never end a process.
    EXPECT_TRUE(processes.terminated().empty());
}

TEST_F(LaunchTest, TheProgramItsAncestorsAndProcessOneAreNeverFound) {
    // init(1) → login(40, "velto-session") → shell(50, "velto") → velto(100)
    processes.add(40, "velto-session", 1);
    processes.add(50, "velto", 40);
    // The test's program is 100, so its ancestors are 50, 40 and 1.
    processes.set_own_pid(100, 50);
    processes.add(60, "velto", 1);  // another copy, not an ancestor
    processes.add(70, "velto-session", 1);
    // 50 has the same name but is an ancestor, so only 60 is left; below, 70 is left over 40 in
    // the same way.
    EXPECT_EQ(find_running_processes_by_name("velto", tools).value(), Ids{60});
    EXPECT_EQ(find_running_processes_by_name("velto-session", tools).value(), Ids{70});
    EXPECT_EQ(find_running_processes_by_name("init", tools).value(), Ids{});

    // A parent chain that loops back on itself still ends.
    processes.add(40, "velto-session", 100);
    // The chain now runs 100, 50, 40 and back to 100. The walk must stop there, still leave out 50
    // and still find 60.
    EXPECT_EQ(find_running_processes_by_name("velto", tools).value(), Ids{60});
}

TEST_F(LaunchTest, AnEmptyNameEndsNothingAndAPathIsRefused) {
    // A process with an empty name is listed on purpose: an empty search must not match even that
    // one.
    processes.add(200, "");
    EXPECT_EQ(find_running_processes_by_name("", tools).value(), Ids{});
    for (const char* name : {"/usr/bin/sh", "bin/sh", "..", "../sh"}) {
        auto found = find_running_processes_by_name(name, tools);
        ASSERT_FALSE(found) << name;
        EXPECT_EQ(found.error(),
                  "Invalid application name '" + std::string(name) + "': expected a bare file name, without '/' or '..'");
    }
    processes.refuse_list("/proc: Permission denied");
    // The caller gets a fixed text here, without the reason the system gave.
    EXPECT_EQ(find_running_processes_by_name("sh", tools).error(), "Failed to create process snapshot");
}

TEST_F(LaunchTest, ProcessesAreEndedWithTheTextOfTheirFailure) {
    processes.add(300, "tool.sh");
    // 301 is set to be refused for lack of permission, while 302 is not known to the list at all
    // and gets the general failure text.
    processes.refuse_terminate(301, TerminateFailure::NotPermitted);
    EXPECT_TRUE(kill_process(300, tools));
    EXPECT_EQ(kill_process(301, tools).error(), "Cannot open process PID: 301 (insufficient permissions)");
    EXPECT_EQ(kill_process(302, tools).error(), "Failed to terminate process PID: 302");
    // The success line appears for 300 only; the two failures leave just their opening line.
    EXPECT_EQ(lines, (Lines{"🔪 Killing process PID: 300", "✅ Process 300 terminated successfully",
                            "🔪 Killing process PID: 301", "🔪 Killing process PID: 302"}));
}

TEST_F(LaunchTest, AnElevatedLaunchFirstEndsTheRunningCopies) {
    // 300 and 301 match "tool.sh" when case is ignored. 302 has the name at its end and 303 lacks
    // the extension, so both must be left running.
    processes.add(300, "tool.sh");
    processes.add(301, "TOOL.SH");
    processes.add(302, "mytool.sh");
    processes.add(303, "tool");
    processes.refuse_terminate(301, TerminateFailure::NotPermitted);
    auto launched = run_application_launch(request("browse", tool, true), tools);
    // 301 cannot be ended, and the launch must go ahead all the same.
    ASSERT_TRUE(launched) << launched.error();
    EXPECT_EQ(launched->process_id, std::nullopt);
    // The fake lists attempts, so the refused 301 is here too; the trace below counts only one of
    // two as killed.
    EXPECT_EQ(processes.terminated(), (Ids{300, 301}));
    // The fake marks an elevated start with "admin " before the path.
    EXPECT_EQ(processes.started(), Lines{"admin " + tool});
    // 500 ms follow the ending of the copies, then 100 ms pass before the helper is polled.
    EXPECT_EQ(pauses, (std::vector<std::uint64_t>{500, 100}));
    EXPECT_TRUE(has_prefix(lines, "⚠️ Found 2 running instance(s) of tool.sh"));
    EXPECT_TRUE(has_prefix(lines, "🔪 [KILL] Starting kill for PID: 301"));
    EXPECT_TRUE(
        has_prefix(lines, "⚠️ Failed to kill process 301: Cannot open process PID: 301 (insufficient permissions)"));
    EXPECT_TRUE(has_prefix(lines, "⏱️ [KILL] Killed 1/2 processes in: "));
    EXPECT_TRUE(has_prefix(lines, "⏳ [SLEEP] Waiting 500ms for cleanup..."));
}

TEST_F(LaunchTest, OnlyTheCopiesOfTheProgramsOwnUserAreEnded) {
    // The program runs as root; nobody (65534) and another user (1001) run copies too.
    processes.set_own_uid(0);
    // The last argument is the owner. As user 0 the search may give 300 and 303 only, though all
    // four match by name.
    processes.add(300, "tool.sh", 1, 0);
    processes.add(301, "tool.sh", 1, 65534);
    processes.add(302, "TOOL.SH", 1, 1001);
    processes.add(303, "tool.sh", 1, 0);
    EXPECT_EQ(find_running_processes_by_name("tool.sh", tools).value(), (Ids{300, 303}));
    auto launched = run_application_launch(request("browse", tool, true), tools);
    ASSERT_TRUE(launched) << launched.error();
    // Even as root, the launch must not end the copies of 65534 and 1001.
    EXPECT_EQ(processes.terminated(), (Ids{300, 303}));
    EXPECT_TRUE(has_prefix(lines, "⚠️ Found 2 running instance(s) of tool.sh"));

    // Run as an ordinary user, the same list gives only that user's copy.
    processes.set_own_uid(1001);
    EXPECT_EQ(find_running_processes_by_name("tool.sh", tools).value(), Ids{302});
}

TEST_F(LaunchTest, NoPauseWhenNothingWasEnded) {
    processes.add(301, "tool.sh");
    processes.refuse_terminate(301, TerminateFailure::Failed);
    ASSERT_TRUE(run_application_launch(request("existing", tool, true), tools));
    // The only copy could not be ended, so the 500 ms wait is skipped and just the helper's 100 ms
    // remains.
    EXPECT_EQ(pauses, std::vector<std::uint64_t>{100});
    EXPECT_TRUE(has_prefix(lines, "⏱️ [KILL] Killed 0/1 processes in: "));

    pauses.clear();
    lines.clear();
    // Process 301 now goes by another name, so the second launch finds no copy and says so in the
    // trace.
    processes.add(301, "other");
    ASSERT_TRUE(run_application_launch(request("existing", tool, true), tools));
    EXPECT_EQ(pauses, std::vector<std::uint64_t>{100});
    EXPECT_TRUE(has_prefix(lines, "ℹ️ No running instances found for tool.sh"));
}

TEST_F(LaunchTest, AnElevatedLaunchOfNoFileNameEndsNothing) {
    processes.add(200, "");
    processes.add(201, "sh");
    // An empty path matches nothing; a path without a final component is no bare name.
    auto empty = run_application_launch(request("browse", "", true), tools);
    EXPECT_EQ(empty.error(), "File not found: ");
    // The trace line shows that the search for copies comes before the path check, so it runs even
    // for a launch that then fails.
    EXPECT_TRUE(has_prefix(lines, "ℹ️ No running instances found for "));
    lines.clear();
    // "/" exists, so the launch itself succeeds. It has no final component, and the refusal of "/"
    // as a name is traced without stopping the launch.
    auto root = run_application_launch(request("browse", "/", true), tools);
    ASSERT_TRUE(root) << root.error();
    EXPECT_TRUE(has_prefix(lines, "⚠️ Error checking running processes: Invalid application name '/'"));
    // Covers both launches: neither the process with the empty name nor "sh" was touched.
    EXPECT_TRUE(processes.terminated().empty());
}

// The same steps over the system's processes: only the test's own programs are named.
TEST(LaunchOnLinuxTest, AnElevatedLaunchEndsOnlyTheCopiesOfThatVeryName) {
    test::TempDir dir;
    // The process id in the name keeps the test from matching, and ending, programs it did not
    // start. With a five-digit id the name has 16 characters, one more than Linux keeps in a
    // process's short name, so this name and the longer one below would look the same there.
    const std::string name = "velto-copy-" + std::to_string(getpid());
    std::string upper = name;
    // Taking the character as unsigned matters: toupper is undefined for negative values.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    // Puts a copy of the test program into a folder of its own and makes it executable, then
    // returns its path.
    auto place = [&](const std::string& folder, const std::string& file) {
        fs::create_directories(dir / folder);
        fs::copy_file(VELTO_LINGER, dir / folder / file);
        fs::permissions(dir / folder / file, fs::perms::owner_all);
        return (dir / folder / file).string();
    };
    const std::string target = place("a", name);
    const std::string same_upper = place("b", upper);
    const std::string longer = place("c", name + "x");
    // Drops the first letter, giving "elto-copy-" and the id, a name wholly contained in the
    // target's.
    const std::string shorter = place("d", name.substr(1));
    const fs::path helper = dir / "helper";
    const fs::path seen = dir / "seen";
    // Written aside and then renamed: the file is there only once whole.
    std::ofstream(helper) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << seen.string() << ".part' && mv '" << seen.string()
                          << ".part' '" << seen.string() << "'\n";
    // The stream above was a temporary, closed at the end of its statement. Linux refuses to run a
    // file that is still open for writing.
    fs::permissions(helper, fs::perms::owner_all);

    auto processes = platform::linux::create_processes(helper.string());
    std::vector<std::uint32_t> started;
    // Kills the started programs when the test leaves, also when an ASSERT returns early. It holds
    // a reference, so ids added after its creation are covered.
    struct Ends {
        std::vector<std::uint32_t>& pids;
        ~Ends() {
            for (auto pid : pids) kill(static_cast<pid_t>(pid), SIGKILL);
        }
    } ends{started};
    // This order fixes the indexes used below: 0 the target, 1 the upper-case copy, 2 the longer
    // name, 3 the shorter.
    for (const std::string& path : {target, same_upper, longer, shorter}) {
        auto pid = processes->start(path);
        ASSERT_TRUE(pid) << pid.error();
        started.push_back(*pid);
    }
    auto alive = [](std::uint32_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (!std::getline(in, stat)) return false;
        // The command name stands in parentheses and may itself hold ")" or spaces, so the state
        // letter is taken two places after the last ")": "7 (a) b) S" gives "S". Z is a process
        // that has ended but not been reaped, which counts as gone.
        return stat.substr(stat.rfind(')') + 2, 1) != "Z";
    };
    // The copies list under their own names once they have exec'd.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::uint32_t> found;
    while (std::chrono::steady_clock::now() < deadline && found.size() != 2) {
        // A failed search keeps the earlier result, and the loop tries again until both copies
        // show or ten seconds have passed.
        found = find_running_processes_by_name(name, {processes.get(), {}, [](std::string_view) {}}).value_or(found);
        std::sort(found.begin(), found.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::uint32_t> expected{started[0], started[1]};
    // Both lists are sorted, because process ids need not rise in the order of the starts.
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(found, expected);

    std::vector<std::uint64_t> pauses;
    LaunchTools tools{processes.get(), [&](std::uint64_t ms) { pauses.push_back(ms); }, [](std::string_view) {}};
    // The process name is left absent, so the copies have to be found from the target's file name.
    ApplicationLaunchParameters request{"browse", std::nullopt, target, std::nullopt, true};
    auto launched = run_application_launch(request, tools);
    ASSERT_TRUE(launched) << launched.error();
    EXPECT_EQ(launched->message, "Application '" + name + "' launch initiated as administrator");
    // The 500 ms entry shows that at least one real process was ended before the helper started.
    EXPECT_EQ(pauses, (std::vector<std::uint64_t>{500, 100}));

    const auto gone_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ending a process takes effect a little later, so its state is polled up to a deadline rather
    // than read once.
    while (std::chrono::steady_clock::now() < gone_by && (alive(started[0]) || alive(started[1])))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(alive(started[0]));
    EXPECT_FALSE(alive(started[1]));
    EXPECT_TRUE(alive(started[2])) << "a longer name holding the match is not that program";
    EXPECT_TRUE(alive(started[3])) << "a name the match holds is not that program";

    // The helper was handed the very path.
    const auto seen_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The launch does not wait for the helper to finish, so its output file may appear only after
    // the call has returned.
    while (std::chrono::steady_clock::now() < seen_by && !fs::exists(seen))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    std::string argument((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The helper prints its argument without a line break, so the file must equal the path byte
    // for byte.
    EXPECT_EQ(argument, target);
}

}  // namespace
}  // namespace velto::system::applications
