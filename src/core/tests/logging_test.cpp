/*
 * Pins the two line formats of the log, the escaping of control characters, the texts for
 * successful actions and the life of the log file. Console lines carry UTC time and colour, file
 * lines local time and a bare label, and both escape the message the same way. A `LogSink` makes
 * its folder on `init`, moves an oversized log to `velto.previous.log` and then appends; until an
 * `init` succeeds it drops what it is given.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "core/log_text.hpp"
#include "core/logging.hpp"
#include "temp_dir.hpp"

namespace velto::core {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::sys_days;

// The extra 999 microseconds make rounding visible: 25 ms must print as .025, not .026.
std::chrono::system_clock::time_point at(int h, int m, int s, int ms) {
    using namespace std::chrono;
    return sys_days{year{2025} / March / 14} + hours{h} + minutes{m} + seconds{s} + milliseconds{ms} + microseconds{999};
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_bytes(const fs::path& p, std::size_t n, char c = 'a') {
    std::ofstream out(p, std::ios::binary);
    out << std::string(n, c);
}

TEST(LogFormatTest, ConsoleLineIsUtcWithIconPaddedLabelAndColour) {
    // Milliseconds are truncated, never rounded.
    EXPECT_EQ(logging::format_console_line(LogCategory::Mouse, "hi", at(14, 3, 7, 25)),
              "\x1b[32m[14:03:07.025] [M]  MOUSE    hi\x1b[0m\n");
    // Labels fill eight columns and one space follows, so "KEY" is followed by six blanks and
    // "MOUSE" by four.
    EXPECT_EQ(logging::format_console_line(LogCategory::Key, "k", at(0, 0, 0, 0)),
              "\x1b[32m[00:00:00.000] [K]  KEY      k\x1b[0m\n");
    EXPECT_EQ(logging::format_console_line(LogCategory::Error, "e", at(23, 59, 59, 999)),
              "\x1b[31m[23:59:59.999] [E]  ERROR    e\x1b[0m\n");
    EXPECT_EQ(logging::format_console_line(LogCategory::System, "s", at(1, 2, 3, 4)),
              "\x1b[90m[01:02:03.004] [S]  SYSTEM   s\x1b[0m\n");
    // An empty message leaves the label, one space and the reset.
    EXPECT_EQ(logging::format_console_line(LogCategory::Mouse, "", at(1, 2, 3, 4)),
              "\x1b[32m[01:02:03.004] [M]  MOUSE    \x1b[0m\n");
}

TEST(LogFormatTest, FileLineIsLocalTimeWithBareLabel) {
    // The zone is process-wide, so it is put back at the end. The checks in between are `EXPECT_`,
    // which do not return early, so the restore is reached even when one fails.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    ::setenv("TZ", "XYZ-2", 1);  // two hours ahead of UTC, no daylight saving
    ::tzset();
    // In a POSIX zone string the sign is reversed: "XYZ-2" is ahead of UTC, so 13:03 prints as
    // 15:03.
    EXPECT_EQ(logging::format_file_line(LogCategory::System, "started", at(13, 3, 7, 25)),
              "[2025-03-14 15:03:07.025] SYSTEM started\n");
    // The date is local too: 23:00 UTC on the 14th is 01:00 on the 15th.
    EXPECT_EQ(logging::format_file_line(LogCategory::Mouse, "", at(23, 0, 0, 0)), "[2025-03-15 01:00:00.000] MOUSE \n");
    // Messages are written unchanged, trailing blanks and line breaks included.
    EXPECT_EQ(logging::format_file_line(LogCategory::Error, "a\nb  ", at(0, 0, 0, 0)),
              "[2025-03-14 02:00:00.000] ERROR a\nb  \n");
    if (old) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST(LogFormatTest, ControlCharactersOfTheMessageAreWrittenOut) {
    struct Case {
        std::string message;
        std::string written;
    };
    // The length 8 is given because a NUL inside a plain literal would end the string early. A
    // carriage return gets the short form `\r`, while tab and line feed stay as they are. The
    // bytes C2 9B are one control character, U+009B, and become one escape; C2 A0 begins with the
    // same byte but is kept.
    const Case cases[] = {
        {"a\x1b[2Jb", "a\\u001b[2Jb"},  // ESC: clears a terminal showing the log
        {std::string("nul\0bel\a", 8), "nul\\u0000bel\\u0007"},
        {"back\bspace\x7f", "back\\u0008space\\u007f"},
        {"over\rwrite", "over\\rwrite"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 \\u009b31m"},  // the one-character CSI
        {"kept\ttab\nand line feed", "kept\ttab\nand line feed"},
        {"\xc2\xa0\u00e9\xff", "\xc2\xa0\u00e9\xff"},  // no-break space, é, an invalid byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logging::escape_control_characters(c.message), c.written) << c.written;
        EXPECT_EQ(logging::format_console_line(LogCategory::Error, c.message, at(1, 2, 3, 4)),
                  "\x1b[31m[01:02:03.004] [E]  ERROR    " + c.written + "\x1b[0m\n");
        const std::string file_line = logging::format_file_line(LogCategory::Error, c.message, at(1, 2, 3, 4));
        // " ERROR " is seven characters long, so the rest of the line after it is the message.
        EXPECT_EQ(file_line.substr(file_line.find(" ERROR ") + 7), c.written + "\n");
    }
}

TEST(LoggerTest, LogWritesOneConsoleLineAndSeparatorIsBlue) {
    ::testing::internal::CaptureStdout();
    Logger::log(LogCategory::Error, "something broke");
    Logger::sequence_separator();
    std::string out = ::testing::internal::GetCapturedStdout();
    auto nl = out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    std::string first = out.substr(0, nl + 1);
    // The time of the call is not known here, so only the text before and after it is compared.
    EXPECT_EQ(first.rfind("\x1b[31m[", 0), 0u);
    EXPECT_NE(first.find("] [E]  ERROR    something broke\x1b[0m\n"), std::string::npos);
    EXPECT_EQ(out.substr(nl + 1), "\x1b[34m[--------------------------------------]\x1b[0m\n");
}

TEST(LogContextTest, SuccessLines) {
    EXPECT_EQ(MouseAction("Left", 640, 360).success_message("Linux"), "Linux left click at (640, 360) successful");
    // The action's name is lowercased and "click" follows even for a movement.
    EXPECT_EQ(MouseAction("Movement", -10, 5).success_message("Linux"), "Linux movement click at (-10, 5) successful");
    EXPECT_EQ(KeyboardAction({"Ctrl", "Shift", "S"}, "Combination").success_message("Linux"),
              "Linux combination Ctrl + Shift + S successful");
    EXPECT_EQ(KeyboardAction({"Enter"}, "Single Key").success_message("Linux"), "Linux single key Enter successful");
    // With no keys the joined list is empty, which leaves two spaces in a row.
    EXPECT_EQ(KeyboardAction({}, "Text Input").success_message("Linux"), "Linux text input  successful");
}

class LogSinkTest : public ::testing::Test {
protected:
    test::TempDir tmp;
    // Neither "data" nor "logs" exists at the start, so `init` has to make both. `tmp` is declared
    // first because this member is built from it.
    fs::path logs = tmp / "data" / "logs";
};

TEST_F(LogSinkTest, CreatesFolderAndAppendsWholeLines) {
    logging::LogSink sink;
    EXPECT_FALSE(sink.directory());
    EXPECT_FALSE(sink.is_open());
    // Text written before `init` is lost, not held back: the file checked below starts with "one".
    sink.write("dropped before open\n");
    ASSERT_TRUE(sink.init(logs));
    EXPECT_EQ(sink.directory(), logs);
    sink.write("one\n");
    sink.write("two\n");
    EXPECT_EQ(read_file(logs / "velto.log"), "one\ntwo\n");
}

TEST_F(LogSinkTest, FileOfExactlyTheLimitIsKept) {
    fs::create_directories(logs);
    // Exactly 1,000,000 bytes is still within the limit. The write then takes the file to
    // 1,000,002 without a rotation, so the size is not acted on at that write.
    write_bytes(logs / "velto.log", 1'000'000);
    logging::LogSink sink;
    ASSERT_TRUE(sink.init(logs));
    sink.write("x\n");
    EXPECT_EQ(fs::file_size(logs / "velto.log"), 1'000'002u);
    EXPECT_FALSE(fs::exists(logs / "velto.previous.log"));
}

TEST_F(LogSinkTest, FileOverTheLimitReplacesThePreviousGeneration) {
    fs::create_directories(logs);
    // The fill letters tell the generations apart: afterwards the previous log must hold the "n"
    // bytes, and the old "o" file is gone.
    write_bytes(logs / "velto.log", 1'000'001, 'n');
    write_bytes(logs / "velto.previous.log", 10, 'o');
    logging::LogSink sink;
    ASSERT_TRUE(sink.init(logs));
    EXPECT_EQ(fs::file_size(logs / "velto.previous.log"), 1'000'001u);
    EXPECT_EQ(read_file(logs / "velto.previous.log").substr(0, 1), "n");
    EXPECT_EQ(fs::file_size(logs / "velto.log"), 0u);
}

TEST_F(LogSinkTest, FailedRotationOpensNoFile) {
    fs::create_directories(logs / "velto.previous.log" / "blocker");  // cannot be removed nor replaced
    write_bytes(logs / "velto.log", 1'000'001);
    logging::LogSink sink;
    auto r = sink.init(logs);
    ASSERT_FALSE(r);
    EXPECT_FALSE(sink.is_open());
    EXPECT_FALSE(sink.directory());
    // A log that could not be moved away is neither emptied nor appended to.
    EXPECT_EQ(fs::file_size(logs / "velto.log"), 1'000'001u);
}

TEST_F(LogSinkTest, UncreatableFolderIsAnError) {
    // A regular file stands where a parent folder is needed.
    write_bytes(tmp / "file", 1);
    logging::LogSink sink;
    EXPECT_FALSE(sink.init(tmp / "file" / "logs"));
    EXPECT_FALSE(sink.directory());
}

TEST_F(LogSinkTest, SecondInitKeepsTheFirstFolderAndFile) {
    logging::LogSink sink;
    ASSERT_TRUE(sink.init(logs));
    fs::path other = tmp / "other";
    fs::create_directories(other);
    // One byte over the limit, so the rotation in the second folder can be seen.
    write_bytes(other / "velto.log", 1'000'001);
    ASSERT_TRUE(sink.init(other));
    // The second folder was prepared (rotated, fresh file) but the first stays in use.
    EXPECT_TRUE(fs::exists(other / "velto.previous.log"));
    EXPECT_EQ(sink.directory(), logs);
    sink.write("line\n");
    EXPECT_EQ(read_file(logs / "velto.log"), "line\n");
    // The line went to the first folder; the second one's fresh file stays empty.
    EXPECT_EQ(fs::file_size(other / "velto.log"), 0u);
}

TEST_F(LogSinkTest, FolderAndFileAreTheUsersAloneAndAnEarlierOpenLogIsTightened) {
    auto mode = [](const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000u;
    };
    {
        // The block destroys this sink before the modes are loosened. A new one is needed below,
        // because a sink that is already open keeps its first file.
        logging::LogSink sink;
        ASSERT_TRUE(sink.init(logs));
        EXPECT_EQ(mode(tmp / "data"), 0700u);
        EXPECT_EQ(mode(logs), 0700u);
        EXPECT_EQ(mode(logs / "velto.log"), 0600u);
    }
    // As an earlier version left them.
    ::chmod(logs.c_str(), 0755);
    ::chmod((logs / "velto.log").c_str(), 0644);
    logging::LogSink sink;
    ASSERT_TRUE(sink.init(logs));
    // Existing entries are tightened on `init`, not only new ones created with the right mode.
    EXPECT_EQ(mode(logs), 0700u);
    EXPECT_EQ(mode(logs / "velto.log"), 0600u);
}

}  // namespace
}  // namespace velto::core
