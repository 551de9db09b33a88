#include "core/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "temp_dir.hpp"

namespace velto::files {
namespace {

namespace fs = std::filesystem;

// The permission bits of the entry itself (a link is not followed).
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 01000000;
    return st.st_mode & 07777;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void make_file(const fs::path& p, const std::string& content, mode_t mode) {
    std::ofstream(p, std::ios::binary) << content;
    ::chmod(p.c_str(), mode);
}

TEST(PrivateDir, CreatesEveryMissingFolder0700WhateverTheUmask) {
    test::TempDir tmp;
    const mode_t old = ::umask(0);
    auto made = ensure_private_dir(tmp / "a" / "b" / "c/");
    ::umask(old);
    ASSERT_TRUE(made) << made.error().message();
    for (const char* p : {"a", "a/b", "a/b/c"}) EXPECT_EQ(mode_of(tmp / p), 0700u) << p;
}

TEST(PrivateDir, TightensOnlyARealFolderOfOurs) {
    test::TempDir tmp;
    ASSERT_EQ(::mkdir((tmp / "open").c_str(), 0755), 0);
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
    EXPECT_FALSE(ensure_private_dir(tmp / "file" / "below"));
    fs::create_symlink(tmp / "file", tmp / "link-to-file");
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
    const std::vector<Case> cases = {
        {"missing, created", [](const fs::path&, const fs::path&) {}, true, 0600, 0},
        {"missing, not created", [](const fs::path&, const fs::path&) {}, false, 0, 0},
        {"open to others", [](const fs::path& f, const fs::path&) { make_file(f, "db", 0644); }, false, 0600, 0},
        {"already private", [](const fs::path& f, const fs::path&) { make_file(f, "db", 0400); }, true, 0400, 0},
        {"a link", [](const fs::path& f, const fs::path& t) {
             make_file(t, "theirs", 0644);
             fs::create_symlink(t, f);
         }, true, 0777, 0644},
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
        ASSERT_TRUE(r) << r.error().message();
        if (c.file_mode) {
            EXPECT_EQ(mode_of(file), c.file_mode);
        } else {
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
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy.txt", "old.txt"}));

    auto missing = copy_private_file_atomic(tmp / "absent", tmp / "copy.txt");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("absent"), std::string::npos) << missing.error();
    EXPECT_EQ(read_file(tmp / "copy.txt"), "new") << "a failed copy leaves the target as it was";
}

}  // namespace
}  // namespace velto::files
