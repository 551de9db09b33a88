/*
 * Runs prepare and prune_backups over real temporary folders and judges them by what is left on
 * disk and by the messages that reach the log callback. The fixture gives each test a fresh root
 * with the data folder inside it, so a sibling folder can play the earlier installation. The tests
 * follow one start from its inputs, the recorded version, an own or a sibling database and earlier
 * backups, to its results: copies, pruned copies, the new version text and file modes. The order
 * within prepare matters and is checked: the import comes before the backup, and the version is
 * written after a backup that succeeded.
 */
#include "storage/app_data.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace velto::storage::app_data {
namespace {

namespace fs = std::filesystem;

// Keeps the message as a string of its own, because the callback receives a string_view that need
// not outlive the call.
struct Logged {
    core::LogCategory category;
    std::string message;
};

// A file that is missing or cannot be opened reads as an empty string, so comparing with a
// non-empty text also proves that the file exists.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
// Creates the parent folders first and replaces earlier content. The stream is a temporary, so the
// file is flushed and closed when the statement ends, before the code under test looks at it.
void write(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}
// A missing folder counts as empty. The set is sorted, which the tests rely on: "x.db" is a prefix
// of "x.db-wal" and "x.db-shm", so with a single backup begin() is the database itself.
std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// lstat reports on a link itself and not on its target. The value for a failure lies outside the
// 07777 mask, so a missing file cannot match an expected mode by chance.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return 01000000;
    return st.st_mode & 07777;
}

// The order of the members counts: data is built from root, so root has to be declared first. The
// log callback captures this and appends to logged, so one list collects the messages of all the
// prepare calls of a test until it is cleared.
struct Prepare : ::testing::Test {
    test::TempDir root;
    fs::path data = root / "com.velto.app";
    std::vector<Logged> logged;
    LogFn log = [this](core::LogCategory c, std::string_view m) { logged.push_back({c, std::string(m)}); };
};

// With neither a database nor a recorded version there is nothing to save, so no backups folder
// appears and nothing is reported.
TEST_F(Prepare, FirstStartWritesTheVersionAndLogsNothing) {
    fs::create_directories(data);
    prepare(data, "0.3.0", log);
    EXPECT_EQ(read(data / "version.txt"), "0.3.0");
    EXPECT_FALSE(fs::exists(data / "backups"));
    EXPECT_TRUE(logged.empty());
}

// The recorded text is compared without its surrounding whitespace, but the file keeps its exact
// bytes. A database is present each time, so the missing backup is due to the equal version and
// not to a lack of something to copy.
TEST_F(Prepare, SameReleaseTouchesNothing) {
    for (const char* recorded : {"0.3.0", "0.3.0\n", "  0.3.0 \r\n"}) {
        write(data / "version.txt", recorded);
        write(data / "velto.db", "db");
        // The time is compared as well as the content, since rewriting the same bytes would escape
        // a check of the content alone.
        auto before = fs::last_write_time(data / "version.txt");
        prepare(data, "0.3.0", log);
        EXPECT_EQ(read(data / "version.txt"), recorded);
        EXPECT_EQ(fs::last_write_time(data / "version.txt"), before);
        EXPECT_FALSE(fs::exists(data / "backups")) << recorded;
    }
    EXPECT_TRUE(logged.empty());
}

TEST_F(Prepare, UpgradeBacksUpTheDatabaseWithItsCompanions) {
    write(data / "version.txt", "0.2.0");
    write(data / "velto.db", "main");
    write(data / "velto.db-wal", "wal");
    write(data / "velto.db-shm", "shm");
    prepare(data, "0.3.0", log);
    auto files = names(data / "backups");
    ASSERT_EQ(files.size(), 3u);
    std::string db = *files.begin();
    ASSERT_TRUE(db.starts_with("velto-v0.2.0-") && db.ends_with(".db")) << db;
    // After the prefix come a stamp of 13 digits, milliseconds since the Unix epoch, and the 3
    // characters of ".db".
    EXPECT_EQ(db.size(), std::string("velto-v0.2.0-").size() + 13 + 3);
    EXPECT_EQ(read(data / "backups" / db), "main");
    // The companions carry the full name of the copied database plus their suffix. SQLite looks
    // for them under exactly that name, so a copy opened later finds its own log.
    EXPECT_EQ(read(data / "backups" / (db + "-wal")), "wal");
    EXPECT_EQ(read(data / "backups" / (db + "-shm")), "shm");
    EXPECT_EQ(read(data / "version.txt"), "0.3.0");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].category, core::LogCategory::System);
    EXPECT_EQ(logged[0].message, "Database backed up to " + (data / "backups" / db).string());
}

TEST_F(Prepare, RecordedVersionNamesTheBackup) {
    // An absent recorded value means that no version file is written at all, which is a different
    // case from a file of blanks.
    struct Case {
        std::optional<std::string> recorded;
        std::string prefix;
    };
    const Case cases[] = {
        {std::nullopt, "velto-vunknown-"},
        {"   ", "velto-vunknown-"},
        {std::string("\xff\xfe"), "velto-vunknown-"},
        // The version file is outside input: it cannot steer the copy out of the folder.
        {"../../x/y", "velto-v.._.._x_y-"},
    };
    // Each case gets a root of its own, because a backup left by the case before would break the
    // count of one file.
    for (const auto& c : cases) {
        test::TempDir r;
        fs::path d = r / "com.velto.app";
        write(d / "velto.db", "db");
        if (c.recorded) write(d / "version.txt", *c.recorded);
        prepare(d, "0.3.0", log);
        auto files = names(d / "backups");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files.begin()->starts_with(c.prefix)) << *files.begin();
        // The root must hold nothing but the data folder. In the last case each slash has become
        // an underscore while the dots stayed, "../../x/y" giving ".._.._x_y", so the name is a
        // single path component.
        EXPECT_EQ(names(r.path()), (std::set<std::string>{"com.velto.app"}));
    }
}

// Of the stamps ending in 1 to 5, those ending in 5, 4 and 3 stay. A database and its companion
// leave together, and a file that is not named like a backup is neither counted nor removed.
TEST_F(Prepare, PruningKeepsTheThreeNewestAndTheOneJustTaken) {
    fs::path b = data / "backups";
    // Stamps order differently from names across versions: time decides, not the name.
    for (const char* n :
         {"velto-v0.9.0-1000000000001.db", "velto-v0.10.0-1000000000005.db", "velto-vunknown-1000000000002.db",
          "velto-v0.2.0-1000000000004.db", "velto-v0.1.0-1000000000003.db"}) {
        write(b / n, "x");
        write(b / (std::string(n) + "-wal"), "x");
    }
    write(b / "notes.txt", "keep me");
    ASSERT_TRUE(prune_backups(b));
    EXPECT_EQ(names(b),
              (std::set<std::string>{"velto-v0.10.0-1000000000005.db", "velto-v0.10.0-1000000000005.db-wal",
                                     "velto-v0.2.0-1000000000004.db", "velto-v0.2.0-1000000000004.db-wal",
                                     "velto-v0.1.0-1000000000003.db", "velto-v0.1.0-1000000000003.db-wal", "notes.txt"}));

    // A backup stamped before the others (a clock set back) is still never removed.
    write(b / "velto-v0.0.1-0000000000009.db", "new");
    // The second argument names the backup that must survive. It takes one of the three places, so
    // beside it only the stamps ending in 5 and 4 remain, and the one ending in 3, kept by the
    // call before, now goes.
    ASSERT_TRUE(prune_backups(b, b / "velto-v0.0.1-0000000000009.db"));
    auto left = names(b);
    EXPECT_TRUE(left.contains("velto-v0.0.1-0000000000009.db"));
    EXPECT_TRUE(left.contains("velto-v0.10.0-1000000000005.db"));
    EXPECT_TRUE(left.contains("velto-v0.2.0-1000000000004.db"));
    EXPECT_FALSE(left.contains("velto-v0.1.0-1000000000003.db"));
    EXPECT_FALSE(left.contains("velto-v0.1.0-1000000000003.db-wal"));
}

// The backup is taken first and the pruning follows, so four copies shrink to three and the oldest
// stamp goes. By name the new 0.10.0 copy would sort before the 0.9.0 ones and look like the
// oldest.
TEST_F(Prepare, UpgradeWithManyBackupsKeepsTheNewOne) {
    fs::path b = data / "backups";
    for (const char* n : {"velto-v0.9.0-1700000000001.db", "velto-v0.9.0-1700000000002.db", "velto-v0.9.0-1700000000003.db"})
        write(b / n, "old");
    // The recorded version is higher than the one that starts, so this also shows that a backup
    // follows from a different version and not just from a lower one.
    write(data / "version.txt", "0.10.0");
    write(data / "velto.db", "db");
    prepare(data, "0.3.0", log);
    auto left = names(b);
    EXPECT_EQ(left.size(), 3u);
    EXPECT_FALSE(left.contains("velto-v0.9.0-1700000000001.db"));
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.starts_with("velto-v0.10.0-"); }),
              1);
}

// The old version text is what makes the next start try again. Were it replaced despite the
// failure, that start would see an equal version and skip the backup.
TEST_F(Prepare, FailureIsLoggedAndTheVersionStaysForTheNextTry) {
    write(data / "version.txt", "0.2.0");
    write(data / "velto.db", "db");
    // A regular file in the folder's place makes creating the folder fail for any user, which
    // permission bits would not do for root.
    write(data / "backups", "a file where the folder should be");
    prepare(data, "0.3.0", log);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].category, core::LogCategory::Error);
    EXPECT_TRUE(logged[0].message.starts_with("Could not back up the database: ")) << logged[0].message;
    EXPECT_EQ(read(data / "version.txt"), "0.2.0");
}

// One start does the import, the backup and the version update in that order, and leaves two
// messages. The earlier folder stays in place with its content unchanged.
TEST_F(Prepare, ImportsTheEarlierInstallationOnce) {
    fs::path legacy = root / "com.lumo.velto";
    write(legacy / "velto.db", "legacy db");
    write(legacy / "version.txt", "0.1.0");
    write(legacy / "logs" / "velto.log", "line");
    prepare(data, "0.3.0", log);
    EXPECT_EQ(read(data / "logs" / "velto.log"), "line");
    EXPECT_EQ(read(data / "version.txt"), "0.3.0");
    // The copied version decided the backup, taken of the copied database.
    auto files = names(data / "backups");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.begin()->starts_with("velto-v0.1.0-"));
    EXPECT_EQ(read(data / "backups" / *files.begin()), "legacy db");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].message, "Imported the data of a previous installation from " + legacy.string());
    EXPECT_EQ(read(legacy / "velto.db"), "legacy db");

    // With a database of its own the folder is not imported into again.
    write(legacy / "extra.txt", "new");
    logged.clear();
    // By now the data folder has a database and the current version, so neither the import nor the
    // backup has a reason to run.
    prepare(data, "0.3.0", log);
    EXPECT_FALSE(fs::exists(data / "extra.txt"));
    EXPECT_TRUE(logged.empty());
}

TEST_F(Prepare, ImportConditions) {
    fs::path legacy = root / "com.lumo.velto";
    write(legacy / "velto.db", "legacy db");
    // A trailing separator names the same folder.
    prepare(data.string() + "/", "0.3.0", log);
    // For a path that ends in a separator, parent_path gives the same folder and not the one above
    // it, so a sibling sought that way would be missed. The copied database shows that the path
    // was normalised.
    EXPECT_TRUE(fs::exists(data / "velto.db"));
    // The legacy folder itself is never imported into itself; no legacy database, no import.
    logged.clear();
    prepare(legacy, "0.3.0", log);
    // This folder has a database but no version file, so a message about a backup is acceptable
    // here. The rfind from position 0 tests whether the text starts with "Imported".
    EXPECT_TRUE(logged.empty() || logged[0].message.rfind("Imported", 0) != 0);
    test::TempDir other;
    write(other / "com.lumo.velto" / "notes.txt", "x");
    prepare(other / "com.velto.app", "0.3.0", log);
    EXPECT_FALSE(fs::exists(other / "com.velto.app" / "notes.txt"));
}

// The database and its copies hold typed texts: what the preparation writes is the user's
// alone, whatever the sources' modes and an earlier version's folder.
TEST_F(Prepare, BackupsImportsAndTheVersionFileAreReadableByTheUserOnly) {
    fs::path legacy = root / "com.lumo.velto";
    write(legacy / "velto.db", "legacy db");
    write(legacy / "velto.db-wal", "wal");
    write(legacy / "version.txt", "0.1.0");
    write(legacy / "logs" / "velto.log", "line");
    // The sources are made readable for everyone on purpose: a copy that took over their modes
    // would fail the checks below.
    for (const char* f : {"velto.db", "velto.db-wal", "version.txt", "logs/velto.log"}) ::chmod((legacy / f).c_str(), 0644);
    ::chmod((legacy / "logs").c_str(), 0755);
    fs::create_directories(data / "backups");
    ::chmod((data / "backups").c_str(), 0755);
    // Under this mask a plainly created file gets 0644 and a folder 0755, so 0600 and 0700 can
    // come only from the code that sets them. The old mask returns right after the call because it
    // belongs to the whole process.
    const mode_t old = ::umask(022);
    prepare(data, "0.3.0", log);
    ::umask(old);

    // One message for the import and one for the backup. A failure would also be logged, so its
    // text is printed when the count differs.
    ASSERT_EQ(logged.size(), 2u) << logged.back().message;
    for (const char* d : {"", "logs", "backups"}) EXPECT_EQ(mode_of(data / d), 0700u) << d;
    for (const char* f : {"velto.db", "velto.db-wal", "version.txt", "logs/velto.log"})
        EXPECT_EQ(mode_of(data / f), 0600u) << f;
    auto backups = names(data / "backups");
    // The database and its write-ahead log; the source had no shared-memory file, so there is none
    // to copy.
    ASSERT_EQ(backups.size(), 2u);
    for (const auto& b : backups) EXPECT_EQ(mode_of(data / "backups" / b), 0600u) << b;
    EXPECT_EQ(read(data / "version.txt"), "0.3.0");
    EXPECT_EQ(mode_of(legacy / "velto.db"), 0644u) << "the earlier installation is only read";
}

}  // namespace
}  // namespace velto::storage::app_data
