/*
 * Checks the path helpers, the application search and the duration formatter. The pure functions
 * run over tables of inputs and expected texts, while the search runs in a temporary directory
 * that stands in for the file system root. The search test builds its places step by step: each
 * entry it adds must win over those already there, so its statements cannot be reordered.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "system/applications/paths.hpp"
#include "temp_dir.hpp"

namespace velto::system::applications {
namespace {

namespace fs = std::filesystem;

TEST(ApplicationPathsTest, TheDisplayNameIsTheStemOfTheFinalComponent) {
    struct Case {
        std::string path;
        std::optional<std::string> component;
        std::string display;
    };
    // Trailing slashes and a final "." are skipped, but ".." leaves no component and gives
    // "Unknown". Only the last extension is cut, and a leading dot starts none: ".profile" stays
    // whole while ".config.old" becomes ".config".
    const std::vector<Case> cases = {
        {"/opt/Apps/tool.backup.exe", "tool.backup.exe", "tool.backup"},
        {"/opt/Apps/", "Apps", "Apps"},
        {"/opt/Apps//", "Apps", "Apps"},
        {"/opt/Apps/.", "Apps", "Apps"},
        {"/usr/bin/firefox", "firefox", "firefox"},
        {"tool", "tool", "tool"},
        {"/home/me/.profile", ".profile", ".profile"},
        {"/home/me/.config.old", ".config.old", ".config"},
        {"/opt/a.", "a.", "a"},
        {"/opt/my tool v2.sh", "my tool v2.sh", "my tool v2"},
        {"/", std::nullopt, "Unknown"},
        {"", std::nullopt, "Unknown"},
        {"/opt/..", std::nullopt, "Unknown"},
        {".", std::nullopt, "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(final_component(c.path), c.component) << c.path;
        EXPECT_EQ(display_name(c.path), c.display) << c.path;
    }
}

TEST(ApplicationPathsTest, OnlyABareFileNameIsAccepted) {
    for (const char* good : {"firefox", "tool.sh", "my tool", ".hidden", "a.b.c"})
        EXPECT_EQ(bare_name_refusal(good), std::nullopt) << good;
    // The explicit length 4 keeps the NUL byte inside "sh\0x"; without it the string would end at
    // "sh". In "a..b" the two dots are refused although they are not a path component of their
    // own.
    for (const std::string& bad :
         std::vector<std::string>{"", "/", "bin/sh", "/usr/bin/sh", "..", "../sh", "a..b", std::string("sh\0x", 4)}) {
        auto refusal = bare_name_refusal(bad);
        ASSERT_TRUE(refusal) << bad;
        EXPECT_EQ(*refusal, "Invalid application name '" + bad + "': expected a bare file name, without '/' or '..'");
    }
}

TEST(ApplicationPathsTest, TheSearchTriesTheUsualPlacesInOrder) {
    test::TempDir root;
    // The parent folders come first because an ofstream does not create them. The temporary stream
    // closes at the end of its statement, so the file is complete before the next search.
    auto make = [&](const fs::path& relative) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    };
    std::vector<std::string> lines;
    Trace trace = [&](std::string_view line) { lines.emplace_back(line); };

    auto missing = search_application_path("tool", root.path(), trace);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Application 'tool' not found in common locations");
    EXPECT_EQ(lines, std::vector<std::string>{"🔍 Searching application path for: tool"});

    make("usr/bin/tool");
    EXPECT_EQ(search_application_path("tool", root.path(), trace), (root / "usr/bin/tool").string());
    // usr/bin/tool still exists here, so this result proves that usr/local/bin is tried earlier.
    make("usr/local/bin/tool");
    EXPECT_EQ(search_application_path("tool", root.path(), trace), (root / "usr/local/bin/tool").string());
    // A folder counts as found too.
    fs::create_directories(root / "opt/tool/tool");
    EXPECT_EQ(search_application_path("tool", root.path(), trace), (root / "opt/tool/tool").string());

    // A link to nothing is nothing.
    fs::create_directories(root / "usr/bin");
    // The link itself exists, so the search has to follow it to its target to reject it.
    fs::create_symlink(root / "gone", root / "usr/bin/dangling");
    EXPECT_FALSE(search_application_path("dangling", root.path(), trace));
}

TEST(ApplicationPathsTest, ANameThatIsAPathIsRefusedBeforeAnythingIsLookedAt) {
    test::TempDir root;
    // What such names would reach if they were joined to the places as they are.
    fs::create_directories(root / "usr/bin");
    // Joined to usr/bin, "../../secret" would reach this file and "../bin/sh" the next one. Both
    // exist, so only the check of the name can make the search fail.
    std::ofstream(root / "secret") << "x";
    std::ofstream(root / "usr/bin/sh") << "x";
    for (const char* name : {"../../secret", "../bin/sh", "bin/sh", "", "/"}) {
        auto found = search_application_path(name, root.path(), [](std::string_view) {});
        ASSERT_FALSE(found) << name;
        EXPECT_EQ(found.error(),
                  "Invalid application name '" + std::string(name) + "': expected a bare file name, without '/' or '..'");
    }
}

TEST(ApplicationPathsTest, DurationsAreWrittenInTheirLargestUnit) {
    using namespace std::chrono;
    struct Case {
        nanoseconds value;
        std::string text;
    };
    // The values sit on both sides of a unit's limit: 999 stays in nanoseconds, 1000 is the first
    // to be written in µs.
    const std::vector<Case> cases = {
        {nanoseconds(0), "0ns"},
        {nanoseconds(999), "999ns"},
        {nanoseconds(1000), "1µs"},
        {nanoseconds(1500), "1.5µs"},
        {nanoseconds(1'234'500), "1.2345ms"},
        {milliseconds(500), "500ms"},
        {seconds(2), "2s"},
        {nanoseconds(1'000'000'001), "1.000000001s"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_duration(c.value), c.text) << c.value.count();
}

}  // namespace
}  // namespace velto::system::applications
