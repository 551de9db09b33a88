// Picture previews: the name is checked before the disk, then the file's kind, size and
// content.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/text.hpp"
#include "desktop/media/image_preview.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::media {
namespace {

// The length is given because the text holds zero bytes, at which a plain C string would end: 8
// bytes of signature, 4 of chunk length and 4 of chunk name make 16.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// preview reads them.
void write(const std::filesystem::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(ImagePreview, AcceptedPicturesComeBackAsDataUrlsOfTheirContentType) {
    test::TempDir dir;
    write(dir / "logo.PNG", kPng);
    write(dir / "photo.jpeg", "\xFF\xD8\xFF\xE0rest");
    write(dir / "anim.gif", "GIF87a");
    write(dir / "pic.webp", std::string("RIFF\0\0\0\0WEBPVP8 ", 16));
    // 2 + 12 = 14 bytes, the shortest content accepted as a BMP.
    write(dir / "old.bmp", std::string("BM") + std::string(12, '\0'));
    write(dir / "named-wrong.jpg", kPng);
    EXPECT_EQ(load_image_preview((dir / "logo.PNG").string()).value(), "data:image/png;base64," + core::base64_encode(kPng));
    // 23 is the length of the expected prefix, up to and including the comma.
    EXPECT_EQ(load_image_preview((dir / "photo.jpeg").string()).value().substr(0, 23), "data:image/jpeg;base64,");
    EXPECT_EQ(load_image_preview((dir / "anim.gif").string()).value(), "data:image/gif;base64,R0lGODdh");
    EXPECT_TRUE(load_image_preview((dir / "pic.webp").string()).value().starts_with("data:image/webp;base64,"));
    EXPECT_TRUE(load_image_preview((dir / "old.bmp").string()).value().starts_with("data:image/bmp;base64,"));
    // The content tells the type, whatever the name says.
    EXPECT_TRUE(load_image_preview((dir / "named-wrong.jpg").string()).value().starts_with("data:image/png;base64,"));
}

TEST(ImagePreview, EachRefusalHasItsText) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "pictures.png");
    write(dir / "notes.png", "just some text");
    write(dir / "empty.png", "");
    ::mkfifo((dir / "pipe.png").c_str(), 0600);
    struct Case {
        std::string path;
        std::string error;
    };
    // "noext" and "scan.tiff" are never created: getting the extension texts rather than a read
    // error shows that the name is checked before the disk. The empty file passes the name, kind
    // and size checks and fails on its content.
    const std::vector<Case> cases{
        {(dir / "noext").string(), "Le fichier sélectionné n'a pas d'extension d'image valide"},
        {(dir / ".png").string(), "Le fichier sélectionné n'a pas d'extension d'image valide"},
        {(dir / "scan.tiff").string(), "Le format de l'image sélectionnée n'est pas pris en charge"},
        {(dir / "pictures.png").string(), "Le chemin sélectionné ne correspond pas à un fichier"},
        {(dir / "pipe.png").string(), "Le chemin sélectionné ne correspond pas à un fichier"},
        {(dir / "notes.png").string(), "Le format de l'image sélectionnée n'est pas pris en charge"},
        {(dir / "empty.png").string(), "Le format de l'image sélectionnée n'est pas pris en charge"},
    };
    for (const auto& c : cases) {
        auto r = load_image_preview(c.path);
        ASSERT_FALSE(r.has_value()) << c.path;
        EXPECT_EQ(r.error(), c.error) << c.path;
    }
    auto missing = load_image_preview((dir / "gone.png").string());
    ASSERT_FALSE(missing.has_value());
    // Only the start is compared, since the rest is the system's own error text.
    EXPECT_TRUE(missing.error().starts_with("Impossible de lire l'image sélectionnée : ")) << missing.error();
}

TEST(ImagePreview, APictureOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
    test::TempDir dir;
    // The padding follows a valid signature, so size is the one thing that can decide between the
    // two files.
    std::string at_limit = kPng + std::string(kMaxPreviewBytes - kPng.size(), '\0');
    write(dir / "big.png", at_limit);
    auto r = load_image_preview((dir / "big.png").string());
    ASSERT_TRUE(r.has_value()) << r.error();
    // Base64 writes 4 characters for each started group of 3 bytes, hence the + 2 to round up.
    // Here 15728640 / 3 = 5242880 groups give 20971520 characters, plus 22 for the prefix.
    EXPECT_EQ(r->size(), std::string("data:image/png;base64,").size() + (kMaxPreviewBytes + 2) / 3 * 4);
    write(dir / "bigger.png", at_limit + "x");
    EXPECT_EQ(load_image_preview((dir / "bigger.png").string()).error(),
              "L'image sélectionnée dépasse la taille maximale de 15 Mo");
}

}  // namespace
}  // namespace velto::desktop::media
