// The user-file search reads only the user's own Downloads, Desktop and Documents.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "desktop/media/user_files.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::media {
namespace {

namespace fs = std::filesystem;

TEST(UserFiles, NamesHoldingASoundOrPictureMarkAreFoundInTheThreeFolders) {
    test::TempDir dir;
    // The search returns paths under the resolved home, so the expected paths must start from the
    // resolved folder too, in case the temporary folder is reached through a link.
    fs::path home = fs::canonical(dir.path());
    for (const char* sub : {"Downloads", "Desktop", "Documents", "Music"}) fs::create_directories(home / sub);
    std::ofstream(home / "Downloads/song.MP3");
    // The mark counts anywhere in the name, not just as the last extension.
    std::ofstream(home / "Downloads/report.png.txt");
    std::ofstream(home / "Downloads/readme.md");
    // A folder qualifies as well: the search goes by name and does not ask for a regular file.
    fs::create_directory(home / "Desktop/wav");
    std::ofstream(home / "Documents/photo.jpeg");
    std::ofstream(home / "Music/tune.mp3");  // not a searched folder
    std::ofstream(home / "top.png");         // nor is the home itself

    auto found = find_user_files(home);
    // Directory iteration has no set order, so the result is sorted before it is compared.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{(home / "Desktop/wav").string(), (home / "Documents/photo.jpeg").string(),
                                               (home / "Downloads/report.png.txt").string(),
                                               (home / "Downloads/song.MP3").string()}));
}

TEST(UserFiles, LinksLeadingOutOfTheHomeAreNotFollowed) {
    test::TempDir outside;
    std::ofstream(outside / "secret.png");
    fs::create_directory(outside / "elsewhere");
    std::ofstream(outside / "elsewhere/other.wav");
    test::TempDir dir;
    fs::path home = fs::canonical(dir.path());
    fs::create_directory(home / "Downloads");
    // Here the searched folder itself is the link, so all of its contents must be left out.
    fs::create_directory_symlink(outside / "elsewhere", home / "Desktop");
    fs::create_symlink(outside / "secret.png", home / "Downloads/link.png");
    std::ofstream(home / "Downloads/own.png");
    // A link whose target stays in the home is kept, and is listed under its own path rather than
    // its target's.
    fs::create_symlink(home / "Downloads/own.png", home / "Downloads/inside.png");

    auto found = find_user_files(home);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found,
              (std::vector<std::string>{(home / "Downloads/inside.png").string(), (home / "Downloads/own.png").string()}));
}

TEST(UserFiles, AtMostFiftyEntriesOfAFolderAreLookedAtAndAMissingHomeGivesNothing) {
    test::TempDir dir;
    fs::path home = fs::canonical(dir.path());
    fs::create_directory(home / "Downloads");
    // All 80 names qualify, so the cap alone brings the result down to 50.
    for (int i = 0; i < 80; ++i) std::ofstream(home / "Downloads" / (std::to_string(i) + ".png"));
    EXPECT_EQ(find_user_files(home).size(), kEntriesPerFolder);
    EXPECT_TRUE(find_user_files(home / "nobody").empty());
    EXPECT_TRUE(find_user_files({}).empty());
}

}  // namespace
}  // namespace velto::desktop::media
