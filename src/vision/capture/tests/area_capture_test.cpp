/*
 * Pins down the request reader, the crop rules, the Base64 encoder and the time stamp, mostly with
 * tables whose rows pair an input with its exact answer. No screen is needed: the one image is
 * built in memory, and the system clock is the only outside input. Error texts are compared word
 * for word, so rewording a message in the code breaks a row here.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "vision/capture/area_capture.hpp"

namespace velto::vision::capture {
namespace {

using nlohmann::json;

// A null counts as absent in the object and in the array alike, and an unknown key is passed over.
// The two large integers lie one step outside the 32-bit range at either end. An array of four and
// one of six values fail with different texts.
TEST(ScreenCaptureParametersReader, ReadsTheObjectAndTheFiveValueArray) {
    struct Case {
        json value;
        std::optional<ScreenCaptureParameters> read;
        std::string error;
    } cases[] = {
        {{{"capture_type", "area"}, {"x", 1}, {"y", -2}, {"width", 3}, {"height", 4}, {"other", "ignored"}},
         ScreenCaptureParameters{"area", 1, -2, 3, 4},
         ""},
        {{{"capture_type", "full"}, {"x", nullptr}}, ScreenCaptureParameters{"full", {}, {}, {}, {}}, ""},
        {json::array({"area", 5, 6, nullptr, 8}), ScreenCaptureParameters{"area", 5, 6, {}, 8}, ""},
        {{{"x", 1}}, std::nullopt, "missing field `capture_type`"},
        {{{"capture_type", 1}}, std::nullopt, "invalid type: integer `1`, expected a string"},
        {{{"capture_type", "area"}, {"x", "1"}}, std::nullopt, "invalid type: string \"1\", expected i32"},
        {{{"capture_type", "area"}, {"x", 1.5}}, std::nullopt, "invalid type: floating point `1.5`, expected i32"},
        {{{"capture_type", "area"}, {"width", 2147483648LL}},
         std::nullopt,
         "invalid value: integer `2147483648`, expected i32"},
        {{{"capture_type", "area"}, {"height", -2147483649LL}},
         std::nullopt,
         "invalid value: integer `-2147483649`, expected i32"},
        {json::array({"area", 1, 2, 3}), std::nullopt,
         "invalid length 4, expected struct ScreenCaptureParameters with 5 elements"},
        {json::array({"area", 1, 2, 3, 4, 5}), std::nullopt, "invalid length 6, expected fewer elements in array"},
        {json("full"), std::nullopt, "invalid type: string \"full\", expected struct ScreenCaptureParameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        auto read = read_screen_capture_parameters(c.value);
        // A row without an expected value must fail with its error text. The ASSERT lines guard
        // the accesses after them, since reading the value of a failed result, or the error of a
        // good one, is undefined; they also end the test at that row.
        if (c.read) {
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(*read, *c.read);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), c.error);
        }
    }
}

// Other letter cases and a trailing space show that the type is compared exactly, and the zeros in
// the first row that 0 counts as a given number.
TEST(ShouldCropImage, OnlyALowerCaseAreaWithAllFourNumbers) {
    struct Case {
        ScreenCaptureParameters p;
        bool crop;
    } cases[] = {
        {{"area", 0, 0, 10, 10}, true},   {{"AREA", 0, 0, 10, 10}, false},  {{"Area", 0, 0, 10, 10}, false},
        {{"full", 0, 0, 10, 10}, false},  {{"area", 0, 0, 200, {}}, false}, {{"area", {}, 0, 10, 10}, false},
        {{"area ", 0, 0, 10, 10}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(should_crop_image(c.p), c.crop) << c.p.capture_type;
}

// Against a 1920 × 1080 image.
TEST(CropRectangle, IsCutToTheImageWithNegativeNumbersReadUnsigned) {
    // Width -1 is read as 4294967295 and cut to 1920 - 100 = 1820. A y of -5 is read as 4294967291
    // and cut to 1080, which leaves a height of 0.
    struct Case {
        ScreenCaptureParameters p;
        platform::ScreenRect cut;
    } cases[] = {
        {{"area", 10, 20, 30, 40}, {10, 20, 30, 40}},
        {{"area", 1870, 10, 100, 100}, {1870, 10, 50, 100}},  // over the right edge: cut there
        {{"area", 10, 1000, 20, 500}, {10, 1000, 20, 80}},    // over the bottom edge
        {{"area", 100, 5, -1, 10}, {100, 5, 1820, 10}},       // width -1 reaches to the right edge
        {{"area", 100, 5, 10, -1}, {100, 5, 10, 1075}},
        {{"area", -1, 0, 10, 10}, {1920, 0, 0, 10}},  // x -1 is 2^32 - 1: past the edge, empty
        {{"area", 0, -5, 10, 10}, {0, 1080, 10, 0}},
        {{"area", 1920, 0, 10, 10}, {1920, 0, 0, 10}},  // an origin on the edge: empty
        {{"area", 0, 0, 0, 10}, {0, 0, 0, 10}},
    };
    for (const Case& c : cases) {
        // The trace dereferences all four numbers, so a row added here must give each of them.
        SCOPED_TRACE(testing::Message() << *c.p.x << "," << *c.p.y << " " << *c.p.width << "x" << *c.p.height);
        EXPECT_EQ(crop_rectangle(c.p, 1920, 1080), c.cut);
    }
}

TEST(CropImageData, AnEmptyCutIsAnEncodingError) {
    platform::ScreenImage image;
    image.width = 4;
    image.height = 4;
    image.stride = 16;
    // Four rows of 16 bytes make the 64 bytes.
    image.pixels.assign(64, 7);
    // x 4 lies on the right edge, so the width is min(2, 4 - 4) = 0 while the height stays 2,
    // hence "(0×2)" in the message.
    auto empty = crop_image_data(image, {"area", 4, 0, 2, 2});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().to_string(),
              "System Error: Failed to initialize input system: Failed to encode cropped image: the image is empty (0×2)");
    // The 10 by 10 request from (1, 1) is cut to 3 by 3 and still encodes; the check then looks at
    // the eight signature bytes of a PNG.
    auto fine = crop_image_data(image, {"area", 1, 1, 10, 10});
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
}

TEST(DataUrl, IsStandardPaddedBase64OfTheBytes) {
    // Lengths 0 to 6 go through each padding case. The bytes 0xfb 0xff split into 62, 63 and 60,
    // which reaches "+" and "/" and would go wrong with signed bytes. The zero bytes need the
    // explicit length 3, as a plain literal would end at the first one.
    struct Case {
        std::string bytes, encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
        {std::string("\0\0\0", 3), "AAAA"},
    };
    for (const Case& c : cases) EXPECT_EQ(base64_encode(c.bytes), c.encoded) << c.encoded;
    EXPECT_EQ(create_data_url("foo"), "data:image/png;base64,Zm9v");
}

TEST(CurrentTimestamp, IsTheSystemClockInMilliseconds) {
    using namespace std::chrono;
    // The stamp has to fall between two readings of the same clock, which holds as long as the
    // clock is not set back during the test.
    const auto before =
        static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    const std::uint64_t stamp = current_timestamp();
    const auto after =
        static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

}  // namespace
}  // namespace velto::vision::capture
