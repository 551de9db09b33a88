/*
 * Tests text recognition from the encoded image down to the child process. Where the words read
 * matter, the system's Tesseract runs on pictures drawn with OpenCV, so these tests need the
 * program on PATH and its English data. Where only the launch, the thread limit or the time-out
 * matters, a shell script takes its place. Temporary folders hold the working files, which lets a
 * test see what a run leaves behind.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "temp_dir.hpp"
#include "vision/ocr/ocr.hpp"

namespace velto::vision::ocr {
namespace {

namespace fs = std::filesystem;

// GLib returns a newly allocated string that the caller must free, so it is copied before g_free.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// Black words on white, about 40 px tall.
std::string png_of_words(const std::string& words, int width = 600, int height = 150) {
    // putText takes the left end of the baseline, not the top corner. With a height of 150 the
    // baseline is at y = 95, which puts letters of about 40 px around the middle at 75.
    cv::Mat image(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::putText(image, words, cv::Point(20, height / 2 + 20), cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(0, 0, 0), 3,
                cv::LINE_AA);
    std::vector<std::uint8_t> png;
    cv::imencode(".png", image, png);
    return base64(png);
}

// The bytes are filler: the language list is tested on the size and name of a file, not on its
// content.
void write_file(const fs::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'x');
}

// Counts direct entries only; a subfolder is one entry whatever it contains. The folder must
// exist, or the iterator throws.
std::size_t entries_in(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. A missing installation is therefore recorded as a failure while the calling test
// goes on.
OcrSetup system_setup(const fs::path& download_dir) {
    OcrSetup setup = find_setup(download_dir);
    EXPECT_FALSE(setup.program.empty()) << "tesseract is not on PATH";
    EXPECT_FALSE(setup.read_only.empty()) << "no system tessdata folder";
    return setup;
}

TEST(OcrTest, ReadsDrawnTextAlikeFromADataUrlAndBareBase64) {
    test::TempDir temp;
    // The download folder "none" is never created, so "eng" has to come from the system, and the
    // temporary folder stays empty for the count at the end.
    const OcrSetup setup = system_setup(temp / "none");
    const std::string image = png_of_words("HELLO WORLD");
    auto bare = extract_text_from_image({image, "eng", "png"}, setup, temp.path());
    ASSERT_TRUE(bare) << bare.error().to_string();
    EXPECT_EQ(bare->text, "HELLO WORLD");
    EXPECT_EQ(bare->language, "eng");
    // The dump keeps the decimal point of a floating-point number, so this also fails if the
    // confidence becomes an integer.
    EXPECT_EQ(bare->to_json()["confidence"].dump(), "85.0");
    auto url = extract_text_from_image({"data:image/png;base64," + image, "eng", "png"}, setup, temp.path());
    ASSERT_TRUE(url) << url.error().to_string();
    EXPECT_EQ(url->text, bare->text);
    EXPECT_EQ(entries_in(temp.path()), 0u) << "the temporary image is removed";
}

// The mend: the run names the folder that holds the language, so a language that only the
// user's folder has is read as well as Debian's.
TEST(OcrTest, ALanguageOfTheUserFolderIsUsed) {
    test::TempDir temp;
    const fs::path mine = temp / "tessdata";
    fs::create_directories(mine);
    OcrSetup setup = system_setup(mine);
    // The English data is copied under a code of its own, "mine". Reading with that code can
    // succeed only if the run is pointed at the user's folder.
    fs::copy_file(setup.read_only.front() / "eng.traineddata", mine / "mine.traineddata");
    const fs::path work = temp / "work";
    fs::create_directories(work);
    auto read = extract_text_from_image({png_of_words("GOOD MORNING"), "mine", "png"}, setup, work);
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(read->text, "GOOD MORNING");
}

TEST(OcrTest, BadInputIsRefusedAndLeavesNothingBehind) {
    test::TempDir temp;
    const OcrSetup setup = system_setup(temp / "none");
    const std::string image = png_of_words("TEXT");
    struct Case {
        OcrParameters parameters;
        std::string error;
    };
    // Each row spoils one input, and its text must occur in the error. "xyz" is well formed, so it
    // passes the code rule and fails at the search for its file. "abc" is not a full group of four
    // characters, and "data:abc" has no comma, so the whole string is decoded and its colon is
    // invalid.
    const std::vector<Case> cases = {
        {{image, "eng", "../x"}, "image_format"},
        {{image, "eng", ""}, "image_format"},
        {{image, "../../../../tmp/x", "png"}, "language"},
        {{image, "eng/..", "png"}, "language"},
        {{image, "", "png"}, "language"},
        {{image, "xyz", "png"}, "Language model xyz not found"},
        {{"abc", "eng", "png"}, "Failed to decode base64 image data: "},
        {{"data:abc", "eng", "png"}, "Failed to decode base64 image data: "},
        {{"data:image/png;base64,@@@@", "eng", "png"}, "Failed to decode base64 image data: "},
    };
    for (const Case& c : cases) {
        auto read = extract_text_from_image(c.parameters, setup, temp.path());
        ASSERT_FALSE(read) << c.parameters.language << " " << c.parameters.image_format;
        EXPECT_NE(read.error().to_string().find(c.error), std::string::npos) << read.error().to_string();
    }
    // Counted once after the loop, so a file left by any of the cases shows up here.
    EXPECT_EQ(entries_in(temp.path()), 0u);
}

TEST(OcrTest, DataUrlPartIsTheTextAfterTheFirstComma) {
    EXPECT_EQ(base64_part("data:image/png;base64,QUJD"), "QUJD");
    // A second comma ends the part: "rest" is dropped.
    EXPECT_EQ(base64_part("data:x,QUJD,rest"), "QUJD");
    // Without a comma the text comes back whole, prefix included, and it is left to the decoder to
    // reject it.
    EXPECT_EQ(base64_part("data:QUJD"), "data:QUJD");
    EXPECT_EQ(base64_part("QUJD"), "QUJD");
}

TEST(OcrTest, LanguageListMergesBothFolders) {
    test::TempDir temp;
    const fs::path system = temp / "system";
    const fs::path mine = temp / "mine";
    fs::create_directories(system);
    fs::create_directories(mine);
    // Sizes are given in units of 1048576 bytes: 4194304 / 1048576 is the 4.0 expected below, and
    // half a unit is 0.5.
    write_file(system / "eng.traineddata", 4194304);
    write_file(mine / "deu.traineddata", 1048576 / 2);
    OcrSetup setup{"", {system}, mine};
    auto list = get_available_languages(setup);
    ASSERT_TRUE(list) << list.error().to_string();
    // Ten entries from two files: languages that are not installed are listed too.
    ASSERT_EQ(list->size(), 10u);
    // The ordered type keeps the keys as they were inserted, so the dumps can be compared as exact
    // text.
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const auto& info : *list) json.push_back(info.to_json());
    EXPECT_EQ(json[0].dump(), R"({"code":"eng","name":"English","installed":true,"size_mb":4.0})");
    // No folder has a file for "fra", so its 13.6 is a listed size and not a measured one.
    EXPECT_EQ(json[1].dump(), R"({"code":"fra","name":"Français","installed":false,"size_mb":13.6})");
    EXPECT_EQ(json[3].dump(), R"({"code":"deu","name":"Deutsch","installed":true,"size_mb":0.5})");
    EXPECT_EQ(json[9]["code"], "chi_tra");
    EXPECT_EQ(json[9]["size_mb"].dump(), "12.0");
}

TEST(OcrTest, NoLanguageFolderAtAllIsTheFrenchError) {
    test::TempDir temp;
    // Neither folder exists. That is an error, not a list in which nothing is installed.
    OcrSetup setup{"", {temp / "absent"}, temp / "also-absent"};
    auto list = get_available_languages(setup);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().to_string().find("Répertoire tessdata non trouvé") != std::string::npos, true)
        << list.error().to_string();
}

TEST(OcrTest, WithoutTesseractTheErrorSaysSo) {
    test::TempDir temp;
    // Both the program and the language are missing here; the error has to name the program.
    OcrSetup setup{"", {}, temp.path()};
    auto read = extract_text_from_image({png_of_words("A"), "eng", "png"}, setup, temp.path());
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().to_string().find("Tesseract not found. Please install Tesseract-OCR from "), std::string::npos);
}

// A stand-in for tesseract: a script that writes the OpenMP thread limit it was given and
// its process id, then sleeps for `sleep_s` seconds.
fs::path stand_in(const test::TempDir& temp, const std::string& sleep_s) {
    const fs::path program = temp / "tesseract";
    // `exec` replaces the shell with sleep under the same process id, so the id written to "pid"
    // is that of the process still running at the time limit.
    std::ofstream(program) << "#!/bin/sh\necho $$ > '" << (temp / "pid").string() << "'\necho \"limit=$OMP_THREAD_LIMIT\"\n"
                           << "exec sleep " << sleep_s << "\n";
    // A file made by a stream has no execute permission, and without it the script could not be
    // started.
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

TEST(OcrTest, TesseractRunsOnOneOpenMpThread) {
    test::TempDir temp;
    // The script ignores its arguments, so image.png need not exist. The newline that echo adds is
    // missing from the expected text, as the result is trimmed.
    auto text = run_tesseract_ocr(stand_in(temp, "0"), temp / "image.png", "eng", temp.path(), std::chrono::seconds(30));
    ASSERT_TRUE(text) << text.error().to_string();
    EXPECT_EQ(*text, "limit=1");
}

// A recognition still running at its time limit is ended, and the action fails saying so.
TEST(OcrTest, ARecognitionPastItsTimeLimitIsEndedWithAClearError) {
    test::TempDir temp;
    fs::create_directories(temp / "system");
    // Only satisfies the search for the language's folder; the script never opens it.
    std::ofstream(temp / "system/eng.traineddata") << "x";
    OcrSetup setup{stand_in(temp, "60"), {temp / "system"}, temp / "user"};
    // 300 ms against a sleep of 60 s: the limit is certain to strike first, and the message shows
    // it as 0.3 s.
    setup.time_limit = std::chrono::milliseconds(300);
    const auto started = std::chrono::steady_clock::now();
    auto read = extract_text_from_image({png_of_words("slow"), "eng", "png"}, setup, temp.path());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().to_string(),
              "System Error: Failed to initialize input system: Tesseract did not finish within 0.3 s and was stopped");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "not waited for to its end";
    std::ifstream pid_file(temp / "pid");
    int pid = 0;
    pid_file >> pid;
    // Guards the call below: process id 0 would address the test's own process group, and the
    // check would then find a living process.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. A killed child that
    // nobody waited for would still be found, so ESRCH proves that it was reaped as well.
    EXPECT_NE(::kill(pid, 0), 0) << "the child is gone";
    EXPECT_EQ(errno, ESRCH);
    // The folder also holds the script, its "pid" file and "system", so image files are told apart
    // by their prefix instead of by a count.
    for (const auto& e : fs::directory_iterator(temp.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("velto_ocr_")) << "the image file is removed";
    EXPECT_EQ(OcrSetup{}.time_limit, std::chrono::seconds(30));
}

TEST(OcrTest, LanguageCodeRule) {
    for (const char* good : {"eng", "chi_sim", "x1"}) EXPECT_TRUE(is_language_code(good)) << good;
    // The last one is a letter, but outside ASCII, so it is refused too.
    for (const char* bad : {"", "..", "a/b", "a\\b", "a.b", "a b", "é"}) EXPECT_FALSE(is_language_code(bad)) << bad;
}

}  // namespace
}  // namespace velto::vision::ocr
