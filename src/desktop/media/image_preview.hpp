#pragma once
// A picture file as a data URL, for the notification editor's preview.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace velto::desktop::media {

// Largest picture previewed; a file of exactly this size is still read.
inline constexpr std::uint64_t kMaxPreviewBytes = 15'728'640;

// The media type a file name's extension (ASCII case ignored) names; none for others.
std::optional<std::string_view> media_type_for_extension(std::string_view extension);
// The picture type the first bytes are of, among the accepted ones; none for anything else.
std::optional<std::string_view> media_type_for_content(std::string_view bytes);

// "data:{type};base64,{contents}". The name's extension is checked before the disk is
// touched; then the file must be a regular file of at most kMaxPreviewBytes whose content
// is a picture of an accepted type (the content's type is the one given). Every failure
// is one of the fixed French texts the editor shows.
std::expected<std::string, std::string> load_image_preview(const std::string& path);

}  // namespace velto::desktop::media
