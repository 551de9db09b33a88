// A process killed in the middle of saving a macro must leave a sound file in which the
// macro reads back whole: the version before the interrupted save, or the one after it.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "macros/repository.hpp"
#include "test_db.hpp"

using namespace velto;
using velto::macros::test::make_action;
using velto::macros::test::make_macro;

namespace {

constexpr int kActions = 200;

std::vector<macros::models::MacroAction> version_actions(int version) {
    std::vector<macros::models::MacroAction> out;
    for (int k = 0; k < kActions; ++k) {
        auto a = make_action("v" + std::to_string(version) + "-" + std::to_string(k), "m", k);
        a.parameters = R"({"version":)" + std::to_string(version) + "}";
        out.push_back(std::move(a));
    }
    return out;
}

// The child: save new versions of one macro for ever, reporting each commit on the pipe.
[[noreturn]] void save_loop(const std::filesystem::path& file, int report_fd) {
    auto pool = storage::Pool::open(file);
    if (!pool) _exit(2);
    for (int version = 1;; ++version) {
        auto r = macros::repository::save_macro_with_actions_with_pool(*pool, make_macro("m", "v" + std::to_string(version)),
                                                                       version_actions(version));
        if (!r) _exit(3);
        char byte = 1;
        if (write(report_fd, &byte, 1) != 1) _exit(0);  // the parent is gone
    }
}

}  // namespace

TEST(CrashDuringSave, FileStaysSoundAndTheMacroWhole) {
    velto::test::TempDir dir;
    const auto file = dir / "velto.db";
    velto::macros::test::open_migrated(file);  // the pool closes again here, before the fork

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        save_loop(file, fds[1]);
    }
    close(fds[1]);

    // Wait until several saves have landed, then kill the child while it writes the next.
    int landed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (landed < 5 && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        char buf[16];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        landed += static_cast<int>(n);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Count the reports written after the last read too.
    for (char buf[64];;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        landed += static_cast<int>(n);
    }
    close(fds[0]);
    ASSERT_GE(landed, 5) << "the child did not save in time";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto pool = storage::Pool::open(file);
    ASSERT_TRUE(pool) << pool.error();
    auto check = (*pool)->query_one("PRAGMA integrity_check");
    ASSERT_TRUE(check && *check);
    EXPECT_EQ((*check)->text(std::size_t{0}).value_or("?"), "ok");

    auto loaded = macros::repository::get_macro_with_actions_with_pool(*pool, "m");
    ASSERT_TRUE(loaded) << loaded.error();
    const int version = std::stoi(loaded->macro_info.name.substr(1));
    RecordProperty("reported_saves", landed);
    RecordProperty("version_read", version);
    EXPECT_GE(version, landed);      // every reported save is durable
    EXPECT_LE(version, landed + 1);  // at most the one being written when killed
    ASSERT_EQ(loaded->actions.size(), static_cast<std::size_t>(kActions));
    for (int k = 0; k < kActions; ++k) {
        EXPECT_EQ(loaded->actions[k].id, "v" + std::to_string(version) + "-" + std::to_string(k));
        EXPECT_EQ(loaded->actions[k].position, k);
    }
    auto stray = (*pool)->query_one("SELECT COUNT(*) FROM macro_actions");
    ASSERT_TRUE(stray && *stray);
    EXPECT_EQ((*stray)->int64(std::size_t{0}).value_or(-1), kActions);
}
