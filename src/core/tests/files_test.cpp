/*
 * Checks the file helpers that keep data private to its user: folders made or tightened to 0700,
 * files to 0600, and writes that replace a file whole or leave it as it was. The `ensure_` helpers
 * repair the mode of a real file or folder but leave what a link leads to alone, while
 * `require_private_dir` refuses whatever is not already right. Many tests set the process-wide
 * umask or an environment variable around the calls and put it back before the first `ASSERT_`,
 * because a failed one returns at once and would leak the change into later tests.
 */
#include "core/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "temp_dir.hpp"

namespace velto::core::files {
namespace {

namespace fs = std::filesystem;

// The permission bits of the entry itself (a link is not followed).
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    // The value for a failed `lstat` lies above the 07777 mask, so a missing entry can never equal
    // an expected mode.
    if (::lstat(p.c_str(), &st) != 0) return 01000000;
    return st.st_mode & 07777;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The mode is set by `chmod` after the write, so the umask has no say in it.
void make_file(const fs::path& p, const std::string& content, mode_t mode) {
    std::ofstream(p, std::ios::binary) << content;
    ::chmod(p.c_str(), mode);
}

TEST(PrivateDir, CreatesEveryMissingFolder0700WhateverTheUmask) {
    test::TempDir tmp;
    // With a umask of 0 the kernel takes no bits away, so 0700 can only come from the mode the
    // helper asks for or sets.
    const mode_t old = ::umask(0);
    // The trailing slash gives the path an empty last component, and "c" must still be made.
    auto made = ensure_private_dir(tmp / "a" / "b" / "c/");
    ::umask(old);
    ASSERT_TRUE(made) << made.error().message();
    for (const char* p : {"a", "a/b", "a/b/c"}) EXPECT_EQ(mode_of(tmp / p), 0700u) << p;
}

TEST(PrivateDir, TightensOnlyARealFolderOfOurs) {
    test::TempDir tmp;
    ASSERT_EQ(::mkdir((tmp / "open").c_str(), 0755), 0);
    // `mkdir` is subject to the umask: under 077 the folder would already be 0700 and the check
    // below would prove nothing.
    ASSERT_EQ(::chmod((tmp / "open").c_str(), 0755), 0);
    ASSERT_TRUE(ensure_private_dir(tmp / "open"));
    EXPECT_EQ(mode_of(tmp / "open"), 0700u);

    // A link is the user's choice of where the data lives: used, and neither it nor the
    // folder it leads to is changed.
    ASSERT_EQ(::mkdir((tmp / "elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((tmp / "elsewhere").c_str(), 0755), 0);
    fs::create_directory_symlink(tmp / "elsewhere", tmp / "link");
    ASSERT_TRUE(ensure_private_dir(tmp / "link"));
    EXPECT_EQ(mode_of(tmp / "elsewhere"), 0755u);

    make_file(tmp / "file", "x", 0644);
    auto r = ensure_private_dir(tmp / "file");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::make_error_code(std::errc::not_a_directory));
    // A path that runs through a regular file cannot be created either.
    EXPECT_FALSE(ensure_private_dir(tmp / "file" / "below"));
    fs::create_symlink(tmp / "file", tmp / "link-to-file");
    // A link is accepted only when it leads to a folder.
    EXPECT_FALSE(ensure_private_dir(tmp / "link-to-file"));
    EXPECT_EQ(mode_of(tmp / "file"), 0644u);
}

TEST(PrivateFile, CreatesOrTightensOnlyRealFilesOfOurs) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& target)> make;
        bool create;
        unsigned file_mode;    // of the entry afterwards, 0 when it must not exist
        unsigned target_mode;  // of the file a link leads to, 0 when there is none
    };
    // "already private" stays 0400: nobody else has access, so the owner's missing write bit is
    // not added. For the link, 0777 is the mode Linux reports for the link itself, which shows
    // that it was not replaced by a file, and the target keeps 0644.
    const std::vector<Case> cases = {
        {"missing, created", [](const fs::path&, const fs::path&) {}, true, 0600, 0},
        {"missing, not created", [](const fs::path&, const fs::path&) {}, false, 0, 0},
        {"open to others", [](const fs::path& f, const fs::path&) { make_file(f, "db", 0644); }, false, 0600, 0},
        {"already private", [](const fs::path& f, const fs::path&) { make_file(f, "db", 0400); }, true, 0400, 0},
        {"a link",
         [](const fs::path& f, const fs::path& t) {
             make_file(t, "theirs", 0644);
             fs::create_symlink(t, f);
         },
         true, 0777, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir tmp;
        const fs::path file = tmp / "velto.db";
        const fs::path target = tmp / "target";
        c.make(file, target);
        const mode_t old = ::umask(0);
        auto r = ensure_private_file(file, c.create);
        ::umask(old);
        // Success is expected in each case, also for a missing file that is not to be created.
        ASSERT_TRUE(r) << r.error().message();
        if (c.file_mode) {
            EXPECT_EQ(mode_of(file), c.file_mode);
        } else {
            // `symlink_status` looks at the entry itself, so even a dangling link would count as
            // existing.
            EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        }
        if (c.target_mode) {
            EXPECT_EQ(mode_of(target), c.target_mode);
        }
    }
}

TEST(PrivateFile, AtomicWritesAndCopiesAre0600AndLeaveNoTemporaryFile) {
    test::TempDir tmp;
    const mode_t old = ::umask(0);
    make_file(tmp / "old.txt", "old", 0644);
    auto written = write_private_file_atomic(tmp / "old.txt", "new");
    // The source is the file just rewritten, so "new" in the copy also shows that the first write
    // was complete when it returned.
    auto copied = copy_private_file_atomic(tmp / "old.txt", tmp / "copy.txt");
    ::umask(old);
    ASSERT_TRUE(written) << written.error();
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(read_file(tmp / "old.txt"), "new");
    EXPECT_EQ(read_file(tmp / "copy.txt"), "new");
    EXPECT_EQ(mode_of(tmp / "old.txt"), 0600u);
    EXPECT_EQ(mode_of(tmp / "copy.txt"), 0600u);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy.txt", "old.txt"}));

    auto missing = copy_private_file_atomic(tmp / "absent", tmp / "copy.txt");
    ASSERT_FALSE(missing);
    // The message must name the source that could not be read.
    EXPECT_NE(missing.error().find("absent"), std::string::npos) << missing.error();
    EXPECT_EQ(read_file(tmp / "copy.txt"), "new") << "a failed copy leaves the target as it was";
}

// Comparing the full, sorted list of names is how the tests below notice a temporary file left
// behind.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PrivateFile, AWriteInsideAnOpenedFolderReplacesALinkInsteadOfFollowingIt) {
    test::TempDir tmp;
    make_file(tmp / "theirs", "keep", 0644);
    fs::create_symlink(tmp / "theirs", tmp / "store.json");
    fs::create_directory(tmp / "a folder");
    // `O_DIRECTORY` makes the open fail on anything but a folder. The writes below name their
    // target relative to this descriptor, which must stay open until both are done.
    int dir = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    auto written = write_private_file_atomic_at(dir, "store.json", "{}");
    // A file cannot be renamed over a folder, so this write fails at its last step, when a
    // temporary file would already exist and has to be removed.
    auto onto_folder = write_private_file_atomic_at(dir, "a folder", "{}");
    ::close(dir);
    ASSERT_TRUE(written);
    EXPECT_EQ(mode_of(tmp / "store.json"), 0600u) << "a file of its own now";
    EXPECT_EQ(read_file(tmp / "store.json"), "{}");
    // Writing through the link would have changed this file instead.
    EXPECT_EQ(read_file(tmp / "theirs"), "keep");
    ASSERT_FALSE(onto_folder);
    EXPECT_EQ(onto_folder.error().step, "replace");
    EXPECT_NE(onto_folder.error().code, 0);
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"a folder", "store.json", "theirs"}))
        << "no temporary file is left behind";
}

// A file others may read or run once whole: its mode is set after its bytes, the temporary
// file carries the caller's tag, and a failure leaves nothing behind.
TEST(AtomicFile, AFileOfAnotherModeIsReplacedWholeWithThatMode) {
    test::TempDir tmp;
    make_file(tmp / "velto", "old", 0700);
    fs::create_directory(tmp / "a folder");
    int dir = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    // A file created with 0755 under this umask would end up 0700, so the 0755 expected below
    // needs a mode set explicitly. The old file's 0700 shows that its mode is not carried over.
    const mode_t old = ::umask(077);
    auto written = write_file_atomic_at(dir, "velto", "new", 0755, "update-");
    auto onto_folder = write_file_atomic_at(dir, "a folder", "new", 0755, "update-");
    ::umask(old);
    ::close(dir);
    ASSERT_TRUE(written);
    EXPECT_EQ(read_file(tmp / "velto"), "new");
    EXPECT_EQ(mode_of(tmp / "velto"), 0755u) << "the mode asked for, whatever the umask";
    ASSERT_FALSE(onto_folder);
    EXPECT_EQ(onto_folder.error().step, "replace");
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{"a folder", "velto"})) << "no temporary file is left behind";
}

// Folders in shared places are taken only when they are already ours alone, and never changed.
TEST(RequirePrivateDir, TakesOnlyARealFolderOfOursWithMode0700) {
    // `make` puts an entry at `dir`, or nothing, and `elsewhere` serves as the target of a link.
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir, const fs::path& elsewhere)> make;
        const char* fault;    // in the error; null when the folder is taken
        unsigned mode_after;  // of the entry itself
        // Set for the case that gives a folder to another user, which an ordinary user may not do.
        bool needs_root = false;
    };
    const std::vector<Case> cases = {
        {"missing: made", [](const fs::path&, const fs::path&) {}, nullptr, 0700},
        {"ours, 0700", [](const fs::path& d, const fs::path&) { ::mkdir(d.c_str(), 0700); }, nullptr, 0700},
        {"open to others",
         [](const fs::path& d, const fs::path&) {
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0755);
         },
         "has mode 0755, not 0700", 0755},
        {"group writable",
         [](const fs::path& d, const fs::path&) {
             ::mkdir(d.c_str(), 0700);
             ::chmod(d.c_str(), 0770);
         },
         "has mode 0770, not 0700", 0770},
        {"a link to a private folder", [](const fs::path& d, const fs::path& e) { fs::create_directory_symlink(e, d); },
         "is a symbolic link", 0777},
        {"a file", [](const fs::path& d, const fs::path&) { make_file(d, "x", 0600); }, "is not a folder", 0600},
        {"another user's",
         [](const fs::path& d, const fs::path&) {
             ::mkdir(d.c_str(), 0700);
             [[maybe_unused]] int r = ::chown(d.c_str(), 65534, 65534);
         },
         "belongs to another user", 0700, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only this case is passed over; the others still run without root.
        if (c.needs_root && ::geteuid() != 0) continue;
        test::TempDir tmp;
        const fs::path dir = tmp / "velto-1000";
        // The link's target is a private folder, so that case can be refused only for being a
        // link.
        ASSERT_EQ(::mkdir((tmp / "elsewhere").c_str(), 0700), 0);
        c.make(dir, tmp / "elsewhere");
        const mode_t old = ::umask(077);
        auto r = require_private_dir(dir);
        ::umask(old);
        if (c.fault) {
            ASSERT_FALSE(r);
            // The whole text is compared: the path, a space and the fault.
            EXPECT_EQ(r.error(), dir.string() + " " + c.fault);
        } else {
            EXPECT_TRUE(r) << r.error();
        }
        // A refused folder must keep the mode it had, so this is checked after success and failure
        // alike.
        EXPECT_EQ(mode_of(dir), c.mode_after);
        EXPECT_EQ(mode_of(tmp / "elsewhere"), 0700u);
    }

    test::TempDir tmp;
    // This umask also strips the owner's write bit: 0700 without 0277 is 0500, so asking `mkdir`
    // for 0700 is not enough.
    const mode_t old = ::umask(0277);
    auto made = require_private_dir(tmp / "made");
    ::umask(old);
    EXPECT_TRUE(made) << "a folder it made itself is 0700 whatever the umask: " << made.error();
    // Only the last folder of the path is made here, whereas `ensure_private_dir` makes each
    // missing one.
    auto no_parent = require_private_dir(tmp / "missing" / "below");
    ASSERT_FALSE(no_parent);
    // `rfind` with position 0 tests for a prefix; what follows the colon is left open.
    EXPECT_EQ(no_parent.error().rfind("cannot create " + (tmp / "missing" / "below").string() + ": ", 0), 0u)
        << no_parent.error();
}

TEST(RequirePrivateDir, TheUsersTemporaryFolderIsVeltoUidUnderTmpdir) {
    test::TempDir tmp;
    const char* old = std::getenv("TMPDIR");
    // The text is copied because `setenv` may invalidate the pointer from `getenv`. Afterwards
    // `old` only tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    const fs::path expected = tmp / ("velto-" + std::to_string(::getuid()));
    // The first call makes the folder. It is then opened to others, so the second call meets an
    // existing folder with the wrong mode.
    auto first = user_temp_dir();
    ::chmod(expected.c_str(), 0755);
    auto opened = user_temp_dir();
    if (old) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, expected);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), expected.string() + " has mode 0755, not 0700");
    EXPECT_EQ(mode_of(expected), 0755u) << "refused, not tightened";
}

}  // namespace
}  // namespace velto::core::files
