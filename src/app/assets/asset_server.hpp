#pragma once
// Answers the page's requests from the embedded asset table: turns a request path into a
// table key, falls back to the page document for routes the page's router handles itself,
// decompresses the stored stream and names its content type.

#include <optional>
#include <string>
#include <string_view>

#include "app/assets/asset_table.hpp"

namespace velto::app::assets {

struct ServedAsset {
    std::string key;           // the table key that answered
    std::string body;          // decompressed content
    std::string content_type;  // e.g. "text/html"
};

// The path part of a URI ("velto://localhost/a/b?q#f" → "/a/b"); a bare path is returned
// without its query and fragment.
std::string_view uri_path(std::string_view uri);

// The first key to try for a request path: one trailing "/" dropped, percent-decoded
// (invalid UTF-8 becomes U+FFFD), repeated separators collapsed; empty → "/index.html".
std::string asset_key_for_path(std::string_view path);

// The asset answering a request path: the key, then key + ".html", key + "/index.html",
// then "/index.html". Nothing when even the document is missing or a stream is corrupt.
std::optional<ServedAsset> resolve_asset(const AssetTable& table, std::string_view path);

// Decompresses one Brotli stream; nothing when it is not a valid, complete stream.
std::optional<std::string> brotli_decode(std::string_view stream);

// Content type of a served file: from the content's signature when it has one (not for
// ".svg"), else from the name's extension, else "application/octet-stream".
std::string content_type_for(std::string_view key, std::string_view content);

}  // namespace velto::app::assets
