/*
 * Checks the helpers behind the support commands one at a time: reading the end of a file, masking
 * the home folder, forming the page's error lines and building the pieces of the diagnostic
 * report. Most expectations are whole strings, because these texts are what a user reads or sends
 * on. Files are written to a temporary folder for each test. The test that changes HOME puts the
 * old value back, as the environment is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/log_text.hpp"
#include "core/logging.hpp"
#include "support/support.hpp"
#include "temp_dir.hpp"

namespace velto::support {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends and invalid bytes as given, and the stream is closed on return, so a
// read that follows sees the whole content.
void write(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary);
    out << s;
}

TEST(TailLinesTest, SplitsAtLineFeedsOnly) {
    EXPECT_EQ(tail_lines("a\nb\nc", 2), "b\nc");
    EXPECT_EQ(tail_lines("a\nb\nc", 5), "a\nb\nc");
    // A final line feed makes a last, empty line that counts.
    EXPECT_EQ(tail_lines("a\nb\n", 2), "b\n");
    // The carriage return stays part of its line; only the line feed separates.
    EXPECT_EQ(tail_lines("a\r\nb\r\n", 2), "b\r\n");
    EXPECT_EQ(tail_lines("", 3), "");
    EXPECT_EQ(tail_lines("a\nb", 0), "");
}

TEST(ReadFileTailTest, ReadsTheLastLinesOfALargeFile) {
    test::TempDir tmp;
    std::string text;
    // The two-byte letters would expose a reader that starts in the middle of a character and
    // takes the text for invalid.
    for (int i = 0; i < 50'000; ++i) text += "line " + std::to_string(i) + " \u00e9t\u00e9\n";
    write(tmp / "big.log", text);
    auto r = read_file_tail(tmp / "big.log", 3000);
    // Two layers are checked: the outer one says the read did not fail, the inner one that the
    // file exists.
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(**r, tail_lines(text, 3000));
    // The text ends in a line feed, so 3000 pieces are 2999 real lines and an empty one: 50000 -
    // 2999 = 47001 is the first line kept.
    EXPECT_EQ((**r).rfind("line 47001 ", 0), 0u);  // 2999 lines and the empty last one
}

TEST(ReadFileTailTest, MissingUnreadableAndNotText) {
    test::TempDir tmp;
    // A missing file is a success that holds nothing, so callers can tell it from a read that
    // failed, as the folder below does.
    auto missing = read_file_tail(tmp / "none.log", 10);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);

    auto dir = read_file_tail(tmp.path(), 10);
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().rfind("Failed to read " + tmp.path().string() + ": ", 0), 0u) << dir.error();

    write(tmp / "bad.log", "ok\n\xff\xfe\n");
    auto bad = read_file_tail(tmp / "bad.log", 10);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "Failed to read " + (tmp / "bad.log").string() + ": stream did not contain valid UTF-8");
    // Bad bytes before the lines asked for do not matter.
    auto tail = read_file_tail(tmp / "bad.log", 1);
    // The last line here is the empty one after the final line feed, so the invalid bytes lie
    // outside the part that is checked.
    ASSERT_TRUE(tail && *tail);
    EXPECT_EQ(**tail, "");
}

TEST(RedactTest, MasksTheExactHomePath) {
    const std::optional<std::string> home = "/home/ana";
    EXPECT_EQ(redact_user_paths("open /home/ana/x and /home/ana", home), "open %USERPROFILE%/x and %USERPROFILE%");
    // The comparison respects case, so another spelling of the path is left as it is.
    EXPECT_EQ(redact_user_paths("/HOME/ANA/x", home), "/HOME/ANA/x");
    EXPECT_EQ(redact_user_paths("/home/ana/x", std::nullopt), "/home/ana/x");
}

TEST(RedactTest, HomeFolderComesFromTheEnvironment) {
    const char* old = std::getenv("HOME");
    std::string saved = old ? old : "";
    ::setenv("HOME", "/home/ana//", 1);
    // Trailing slashes are dropped, so that the slash after the home folder in a longer path
    // survives the masking.
    EXPECT_EQ(user_profile_path(), "/home/ana");
    ::setenv("HOME", "/", 1);
    // The root folder does not count as a home; masking it would replace the slashes of unrelated
    // paths.
    EXPECT_EQ(user_profile_path(), std::nullopt);
    if (old) ::setenv("HOME", saved.c_str(), 1);
    else ::unsetenv("HOME");
}

TEST(FrontendErrorLineTest, FormsCutsAndEscapes) {
    EXPECT_EQ(frontend_error_line(std::string("Save macro"), "disk full"), "[interface] Save macro: disk full");
    // An empty context is treated like an absent one, so no stray colon is left in front of the
    // message.
    EXPECT_EQ(frontend_error_line(std::string(""), "disk full"), "[interface] disk full");
    EXPECT_EQ(frontend_error_line(std::nullopt, "disk full"), "[interface] disk full");
    // Line breaks cannot forge further log lines.
    EXPECT_EQ(frontend_error_line(std::string("a\nb"), "x\r\n[2025-01-01 00:00:00.000] SYSTEM fake"),
              "[interface] a\\nb: x\\r\\n[2025-01-01 00:00:00.000] SYSTEM fake");
    // Nor can terminal control bytes reach whoever reads the log.
    const std::string logged = core::logging::format_file_line(
        core::LogCategory::Error, frontend_error_line(std::string("ctx\x1b]0;t\a"), "red \x1b[31mtext"), {});
    // Compares from the marker on, so the prefix that format_file_line puts in front does not
    // matter.
    EXPECT_EQ(logged.substr(logged.find("[interface]")), "[interface] ctx\\u001b]0;t\\u0007: red \\u001b[31mtext\n");
    // 2000 characters, not bytes: a 2500-character message of two-byte letters.
    std::string long_message;
    for (int i = 0; i < 2500; ++i) long_message += "\u00e9";
    const std::string line = frontend_error_line(std::nullopt, long_message);
    // The 12 bytes of the prefix and 2000 letters of two bytes make 4012; a cut at 2000 bytes
    // would give 2012.
    EXPECT_EQ(line.size(), std::string("[interface] ").size() + 2000 * 2);
    // The context is not cut.
    const std::string long_context(3000, 'c');
    EXPECT_EQ(frontend_error_line(long_context, "m"), "[interface] " + long_context + ": m");
}

}  // namespace
}  // namespace velto::support

namespace velto::support {
namespace {

TEST(ReportPiecesTest, DatabaseSizesInMegabytes) {
    test::TempDir tmp;
    EXPECT_EQ(database_size_text(tmp / "velto.db"), "not found");
    // 1,572,864 / 1,048,576 = 1.5. The comma expression creates the file first and then passes on
    // its path.
    std::filesystem::resize_file((std::ofstream(tmp / "velto.db"), tmp / "velto.db"), 1'572'864);
    EXPECT_EQ(database_size_text(tmp / "velto.db"), "1.5 MB");
    // An empty database is still a database: it reads 0.0 MB, while only an absent file reads not
    // found.
    std::filesystem::resize_file(tmp / "velto.db", 0);
    EXPECT_EQ(database_size_text(tmp / "velto.db"), "0.0 MB");
}

TEST(ReportPiecesTest, DisplayAndSystemTexts) {
    EXPECT_EQ(display_text(std::nullopt), "unknown");
    EXPECT_EQ(display_text(DisplayFacts{2560, 1440, 1.5}), "2560x1440 at 150%");
    EXPECT_EQ(display_text(DisplayFacts{1920, 1080, 1.0}), "1920x1080 at 100%");
    // The percentage is a whole number: 1.254 is 125.4 percent and is shown as 125.
    EXPECT_EQ(display_text(DisplayFacts{1280, 720, 1.254}), "1280x720 at 125%");
    // The rest depends on the machine running the test, so only the start is fixed.
    EXPECT_EQ(system_text().rfind("Linux ", 0), 0u) << system_text();
}

TEST(ReportPiecesTest, LogLinesOrTheirAbsence) {
    test::TempDir tmp;
    EXPECT_EQ(report_log_lines(std::nullopt), "(no log lines yet)");
    EXPECT_EQ(report_log_lines(tmp.path()), "(no log lines yet)");
    // A log made only of white space counts as having no lines.
    write(tmp / "velto.log", " \n\t\n");
    EXPECT_EQ(report_log_lines(tmp.path()), "(no log lines yet)");
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
    write(tmp / "velto.log", text);
    // The final line feed's empty line is one of the 80.
    EXPECT_EQ(report_log_lines(tmp.path()), tail_lines(text, 80));
    // 100 lines and the empty last piece make 101; the last 80 are 79 lines and that piece, so the
    // first is 100 - 79 = 21.
    EXPECT_EQ(report_log_lines(tmp.path()).rfind("line 21\n", 0), 0u);
    // A line with raw control bytes (written by an earlier version) is escaped in the report.
    write(tmp / "velto.log", "[x] ERROR [interface] \x1b[2J\x1b]52;c;aGk=\a\nnext\n");
    // The escape and bell bytes become visible text, while the line feeds between log lines stay
    // real.
    EXPECT_EQ(report_log_lines(tmp.path()), "[x] ERROR [interface] \\u001b[2J\\u001b]52;c;aGk=\\u0007\nnext\n");
}

TEST(ReportPiecesTest, TheReportReadsLineByLine) {
    // The fields are filled by position and are nearly all texts, so swapping two members of
    // ReportFacts would still compile and show up only in this comparison.
    ReportFacts f{"1.2.3", "release", "Linux 6.1.0 (x86_64)", "2.50.1", "1920x1080 at 100%", "/d", "0.1 MB", "a\nb"};
    EXPECT_EQ(diagnostic_report(f),
              "Velto 1.2.3 (release)\nSystem: Linux 6.1.0 (x86_64)\nWebKitGTK: 2.50.1\nDisplay: 1920x1080 at 100%\n"
              "Data folder: /d\nDatabase: 0.1 MB\n\n--- Last log lines ---\na\nb\n");
}

}  // namespace
}  // namespace velto::support
