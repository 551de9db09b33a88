/*
 * Runs download_language_model against a local HTTPS server that serves files from a temporary
 * folder, so the tests need no outside host. A test puts a model file on the server or leaves it
 * out, starts from options() and changes the one setting it is about. The outcome is judged by the
 * returned text, by what lies in the user's folder and by the server's request log, which shows
 * whether anything was sent at all.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "https_server.hpp"
#include "read_file.hpp"
#include "temp_dir.hpp"
#include "vision/ocr/download.hpp"

namespace velto::vision::ocr {
namespace {

namespace fs = std::filesystem;

// The server's file for a language code, its folder made.
fs::path file_of(const test::HttpsServer& server, const std::string& code) {
    // Mirrors the path that the download appends to base_url: for "deu" the request log reads
    // /tesseract-ocr/tessdata/raw/main/deu.traineddata.
    const fs::path dir = server.root() / "tesseract-ocr/tessdata/raw/main";
    fs::create_directories(dir);
    return dir / (code + ".traineddata");
}

class DownloadTest : public ::testing::Test {
protected:
    // Declared first because the members below are built from it, and members are initialised in
    // the order of declaration.
    test::TempDir temp;
    test::HttpsServer server{temp};
    // Not created here, so a successful download has to make the folder itself.
    fs::path mine = temp / "user/tessdata";
    // The program is left empty, as a download does not need Tesseract. The "system" folder does
    // not exist until a test creates it.
    OcrSetup setup{"", {temp / "system"}, mine};

    DownloadOptions options() const {
        DownloadOptions o;
        o.base_url = server.base();
        o.ca_file = server.ca().string();
        return o;
    }
};

TEST_F(DownloadTest, ALanguageIsWrittenWholeIntoTheUserFolder) {
    // The stream is a temporary object, closed and flushed at the end of this statement, so the
    // file is complete before the download asks for it.
    std::ofstream(file_of(server, "deu"), std::ios::binary) << std::string(100000, 'd');
    auto done = download_language_model("deu", setup, options());
    ASSERT_TRUE(done) << done.error().to_string();
    EXPECT_EQ(done->message, "Language deu downloaded successfully");
    EXPECT_EQ(done->to_json()["metadata"].dump(), R"({"Key":{"key":"download_complete"}})");
    EXPECT_EQ(test::read_file(mine / "deu.traineddata"), std::string(100000, 'd'));
    // The mode must be exactly 0600. The mask also covers the set-id and sticky bits, so one extra
    // bit of these fails the test.
    EXPECT_EQ((fs::status(mine / "deu.traineddata").permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(mine)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
    EXPECT_EQ(server.requests(), "/tesseract-ocr/tessdata/raw/main/deu.traineddata\n");
}

TEST_F(DownloadTest, AMissingFileIsTheHttpErrorAndWritesNothing) {
    // No file was made for "spa", which is what makes the server answer 404.
    auto done = download_language_model("spa", setup, options());
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().to_string().find("Download failed: HTTP error: 404"), std::string::npos)
        << done.error().to_string();
    EXPECT_FALSE(fs::exists(mine / "spa.traineddata"));
}

TEST_F(DownloadTest, AnInstalledLanguageSendsNoRequest) {
    fs::create_directories(temp / "system");
    // One byte is enough: the language counts as installed because the file exists, whatever it
    // holds.
    std::ofstream(temp / "system/eng.traineddata") << "x";
    auto done = download_language_model("eng", setup, options());
    ASSERT_TRUE(done) << done.error().to_string();
    EXPECT_EQ(done->message, "Language eng already installed");
    EXPECT_EQ(server.requests(), "");
}

TEST_F(DownloadTest, BadCodesAndPlainHttpAreRefusedWithoutARequest) {
    // The codes cover a parent path, a separator, the empty code, a dot and a space.
    for (const char* code : {"../eng", "a/b", "", "eng.traineddata", "x y"}) {
        auto done = download_language_model(code, setup, options());
        ASSERT_FALSE(done) << code;
        EXPECT_NE(done.error().to_string().find("languageCode"), std::string::npos) << done.error().to_string();
    }
    std::ofstream(file_of(server, "ita")) << "i";
    DownloadOptions plain = options();
    // The scheme alone has to cause the refusal; a connection attempt would give another message
    // than the one expected below.
    plain.base_url = "http://127.0.0.1:1";
    auto done = download_language_model("ita", setup, plain);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().to_string().find("only HTTPS"), std::string::npos) << done.error().to_string();
    EXPECT_EQ(server.requests(), "");
    // Refusals come before the user's folder is made, so not even an empty folder may appear.
    EXPECT_FALSE(fs::exists(mine));
}

TEST_F(DownloadTest, AnUntrustedServerAndAnOversizedFileAreRefused) {
    std::ofstream(file_of(server, "por")) << std::string(5000, 'p');
    DownloadOptions untrusted = options();
    untrusted.ca_file.clear();  // the system's authorities do not know the test one
    auto refused = download_language_model("por", setup, untrusted);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().to_string().find("certificate"), std::string::npos) << refused.error().to_string();
    DownloadOptions small = options();
    small.max_bytes = 1000;
    auto large = download_language_model("por", setup, small);
    ASSERT_FALSE(large);
    EXPECT_NE(large.error().to_string().find("larger than 1000 bytes"), std::string::npos) << large.error().to_string();
    EXPECT_FALSE(fs::exists(mine / "por.traineddata"));
}

// A server that trickles (a byte every half second) is given up once the download has
// been slower than 1 KiB/s for the low-speed time (30 s in the product, 2 s here), long
// before the total time-out.
TEST_F(DownloadTest, ATricklingServerIsGivenUpAtTheLowSpeedLimit) {
    std::ofstream(file_of(server, "rus")) << std::string(200, 'r');
    // Pins the default here, because the test itself replaces it with a shorter time.
    EXPECT_EQ(DownloadOptions().low_speed_time_s, 30);
    DownloadOptions slow = options();
    // At two bytes a second the 200 bytes would take about 100 seconds, so the transfer cannot
    // finish before the two-second limit applies.
    slow.base_url = server.base() + "/slow";
    slow.low_speed_time_s = 2;
    auto done = download_language_model("rus", setup, slow);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().to_string().find("Download failed: Operation too slow. Less than 1024 bytes/sec"),
              std::string::npos)
        << done.error().to_string();
    EXPECT_FALSE(fs::exists(mine / "rus.traineddata"));
}

}  // namespace
}  // namespace velto::vision::ocr
