/*
 * Turns a picked picture file into a base64 data URL, or into a French error text.
 * load_image_preview goes from the cheapest check to the dearest: the name's extension, the file's
 * kind and size, then the bytes themselves. The extension only admits the file; the type in the
 * URL comes from its leading bytes.
 */
#include "desktop/media/image_preview.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/fd.hpp"
#include "core/text.hpp"

namespace velto::desktop::media {

namespace {

const std::string kNoExtension = "Le fichier sélectionné n'a pas d'extension d'image valide";
const std::string kUnsupported = "Le format de l'image sélectionnée n'est pas pris en charge";
// This text and kCannotLoad end in a colon because the system's error text is appended; the others
// are complete.
const std::string kCannotRead = "Impossible de lire l'image sélectionnée : ";
const std::string kNotAFile = "Le chemin sélectionné ne correspond pas à un fichier";
const std::string kTooLarge = "L'image sélectionnée dépasse la taille maximale de 15 Mo";
const std::string kCannotLoad = "Impossible de charger l'image sélectionnée : ";

struct Type {
    std::string_view extension;
    std::string_view media_type;
};
constexpr std::array kTypes{
    Type{"png", "image/png"}, Type{"jpg", "image/jpeg"}, Type{"jpeg", "image/jpeg"},
    Type{"gif", "image/gif"}, Type{"bmp", "image/bmp"},  Type{"webp", "image/webp"},
};

// The part after the file name's last dot; none without a dot or for a name whose only
// dot is its first character.
std::optional<std::string> extension_of(const std::string& path) {
    // Dropping the folders first keeps a dot in a folder name from counting: "a.b/pic" has no
    // extension.
    std::string name = std::filesystem::path(path).filename().string();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    // A trailing dot, as in "photo.", gives an empty extension, which is then refused as
    // unsupported rather than as missing.
    return name.substr(dot + 1);
}

}  // namespace

std::optional<std::string_view> media_type_for_extension(std::string_view extension) {
    std::string lower(extension);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The returned view points into the constant table, not into the local lower-cased copy, so it
    // stays valid after the return.
    for (const auto& t : kTypes)
        if (t.extension == lower) return t.media_type;
    return std::nullopt;
}

std::optional<std::string_view> media_type_for_content(std::string_view b) {
    if (b.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    if (b.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return "image/gif";
    if (b.size() >= 14 && b.starts_with("BM")) return "image/bmp";
    // The length is tested first because substr throws when its start lies past the end; bytes 4
    // to 7 hold the RIFF size and are not compared.
    if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return "image/webp";
    return std::nullopt;
}

std::expected<std::string, std::string> load_image_preview(const std::string& path) {
    auto extension = extension_of(path);
    if (!extension) return std::unexpected(kNoExtension);
    if (!media_type_for_extension(*extension)) return std::unexpected(kUnsupported);

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(kCannotRead + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(kNotAFile);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPreviewBytes) return std::unexpected(kTooLarge);

    // Opened without blocking and measured again: the path may have been replaced by a
    // pipe or a larger file since it was looked at.
    core::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) return std::unexpected(kCannotLoad + std::strerror(errno));
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(kCannotLoad + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return std::unexpected(kNotAFile);
    if (static_cast<std::uint64_t>(st.st_size) > kMaxPreviewBytes) return std::unexpected(kTooLarge);

    std::string contents;
    contents.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // One byte of room past the limit tells a file that grew since it was measured.
    while (true) {
        // A full buffer does not prove the end of the file, so it grows by one byte and reads
        // again. A 3-byte file fills 3, grows to 4, reads 0 and stops; at the limit, that extra
        // byte being filled means the file is too large.
        if (got == contents.size()) {
            if (contents.size() > kMaxPreviewBytes) return std::unexpected(kTooLarge);
            contents.resize(contents.size() + 1);
        }
        ssize_t n = ::read(fd.get(), contents.data() + got, contents.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(kCannotLoad + std::strerror(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Drops the spare byte, and the unfilled tail if the file shrank after it was measured.
    contents.resize(got);
    if (contents.size() > kMaxPreviewBytes) return std::unexpected(kTooLarge);

    auto type = media_type_for_content(contents);
    if (!type) return std::unexpected(kUnsupported);
    return "data:" + std::string(*type) + ";base64," + core::base64_encode(contents);
}

}  // namespace velto::desktop::media
