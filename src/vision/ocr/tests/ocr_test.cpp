#include <glib.h>
#include <gtest/gtest.h>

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

std::string base64(const std::vector<std::uint8_t>& bytes) {
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// Black words on white, about 40 px tall.
std::string png_of_words(const std::string& words, int width = 600, int height = 150) {
    cv::Mat image(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::putText(image, words, cv::Point(20, height / 2 + 20), cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(0, 0, 0), 3,
                cv::LINE_AA);
    std::vector<std::uint8_t> png;
    cv::imencode(".png", image, png);
    return base64(png);
}

void write_file(const fs::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, 'x');
}

std::size_t entries_in(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

OcrSetup system_setup(const fs::path& download_dir) {
    OcrSetup setup = find_setup(download_dir);
    EXPECT_FALSE(setup.program.empty()) << "tesseract is not on PATH";
    EXPECT_FALSE(setup.read_only.empty()) << "no system tessdata folder";
    return setup;
}

TEST(OcrTest, ReadsDrawnTextAlikeFromADataUrlAndBareBase64) {
    test::TempDir temp;
    const OcrSetup setup = system_setup(temp / "none");
    const std::string image = png_of_words("HELLO WORLD");
    auto bare = extract_text_from_image({image, "eng", "png"}, setup, temp.path());
    ASSERT_TRUE(bare) << bare.error().to_string();
    EXPECT_EQ(bare->text, "HELLO WORLD");
    EXPECT_EQ(bare->language, "eng");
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
    EXPECT_EQ(entries_in(temp.path()), 0u);
}

TEST(OcrTest, DataUrlPartIsTheTextAfterTheFirstComma) {
    EXPECT_EQ(base64_part("data:image/png;base64,QUJD"), "QUJD");
    EXPECT_EQ(base64_part("data:x,QUJD,rest"), "QUJD");
    EXPECT_EQ(base64_part("data:QUJD"), "data:QUJD");
    EXPECT_EQ(base64_part("QUJD"), "QUJD");
}

TEST(OcrTest, LanguageListMergesBothFolders) {
    test::TempDir temp;
    const fs::path system = temp / "system";
    const fs::path mine = temp / "mine";
    fs::create_directories(system);
    fs::create_directories(mine);
    write_file(system / "eng.traineddata", 4194304);
    write_file(mine / "deu.traineddata", 1048576 / 2);
    OcrSetup setup{"", {system}, mine};
    auto list = get_available_languages(setup);
    ASSERT_TRUE(list) << list.error().to_string();
    ASSERT_EQ(list->size(), 10u);
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const auto& info : *list) json.push_back(info.to_json());
    EXPECT_EQ(json[0].dump(), R"({"code":"eng","name":"English","installed":true,"size_mb":4.0})");
    EXPECT_EQ(json[1].dump(), R"({"code":"fra","name":"Français","installed":false,"size_mb":13.6})");
    EXPECT_EQ(json[3].dump(), R"({"code":"deu","name":"Deutsch","installed":true,"size_mb":0.5})");
    EXPECT_EQ(json[9]["code"], "chi_tra");
    EXPECT_EQ(json[9]["size_mb"].dump(), "12.0");
}

TEST(OcrTest, NoLanguageFolderAtAllIsTheFrenchError) {
    test::TempDir temp;
    OcrSetup setup{"", {temp / "absent"}, temp / "also-absent"};
    auto list = get_available_languages(setup);
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().to_string().find("Répertoire tessdata non trouvé") != std::string::npos, true)
        << list.error().to_string();
}

TEST(OcrTest, WithoutTesseractTheErrorSaysSo) {
    test::TempDir temp;
    OcrSetup setup{"", {}, temp.path()};
    auto read = extract_text_from_image({png_of_words("A"), "eng", "png"}, setup, temp.path());
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().to_string().find("Tesseract not found. Please install Tesseract-OCR from "),
              std::string::npos);
}

TEST(OcrTest, LanguageCodeRule) {
    for (const char* good : {"eng", "chi_sim", "x1"}) EXPECT_TRUE(is_language_code(good)) << good;
    for (const char* bad : {"", "..", "a/b", "a\\b", "a.b", "a b", "é"}) EXPECT_FALSE(is_language_code(bad)) << bad;
}

}  // namespace
}  // namespace velto::vision::ocr
