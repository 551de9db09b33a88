/*
 * Finds, unpacks and labels a page file held in memory for a request path. resolve_asset drives
 * the work: the path becomes a normalised key, up to four keys are looked up by binary search, the
 * first hit is decompressed, and its content type is read from the unpacked bytes or, failing
 * that, from the key's extension. uri_path is a separate step that strips a full URI to its path.
 * Nothing is cached, so a repeated request decompresses its entry anew.
 */
#include "app/assets/asset_server.hpp"

#include <brotli/decode.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

#include "core/text.hpp"

namespace velto::app::assets {

const AssetEntry* AssetTable::find(std::string_view key) const {
    const AssetEntry* end = entries + size;
    // lower_bound gives the first key not less than the wanted one, which may be a neighbour, so
    // equality is tested afterwards. Entries out of byte order could make existing keys
    // unfindable.
    const AssetEntry* it =
        std::lower_bound(entries, end, key, [](const AssetEntry& e, std::string_view k) { return e.key < k; });
    return (it != end && it->key == key) ? it : nullptr;
}

std::string_view uri_path(std::string_view uri) {
    if (auto scheme = uri.find("://"); scheme != std::string_view::npos && uri.find_first_of("/?#") > scheme) {
        uri.remove_prefix(scheme + 3);
        auto slash = uri.find_first_of("/?#");
        uri.remove_prefix(slash == std::string_view::npos ? uri.size() : slash);
    }
    if (auto end = uri.find_first_of("?#"); end != std::string_view::npos) uri = uri.substr(0, end);
    return uri;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        // An escape needs two hex digits after the sign; a cut-off or malformed one such as "%zz"
        // is copied as it stands. The output is not scanned again, so "%2541" gives "%41".
        if (in[i] == '%' && i + 2 < in.size()) {
            int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Signatures of the binary formats a page ships; text formats have none worth trusting.
std::optional<std::string_view> content_type_from_signature(std::string_view c) {
    using namespace std::string_view_literals;
    // The sv literals carry their length, so signatures with zero bytes are compared whole instead
    // of ending at the first zero.
    if (starts_with(c, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
    if (starts_with(c, "\xff\xd8\xff"sv)) return "image/jpeg";
    if (starts_with(c, "GIF87a"sv) || starts_with(c, "GIF89a"sv)) return "image/gif";
    // The size test comes first because substr throws when its start lies past the end.
    if (c.size() >= 12 && starts_with(c, "RIFF"sv) && c.substr(8, 4) == "WEBP"sv) return "image/webp";
    if (c.size() >= 12 && starts_with(c, "RIFF"sv) && c.substr(8, 4) == "WAVE"sv) return "audio/x-wav";
    if (c.size() >= 14 && starts_with(c, "BM"sv) && c.substr(6, 4) == "\x00\x00\x00\x00"sv) return "image/bmp";
    if (starts_with(c, "\x00\x00\x01\x00"sv)) return "image/x-icon";
    if (starts_with(c, "wOFF"sv) || starts_with(c, "wOF2"sv)) return "application/font-woff";
    if (starts_with(c, "\x00\x01\x00\x00\x00"sv)) return "application/font-sfnt";
    if (starts_with(c, "OTTO"sv)) return "application/font-sfnt";
    if (starts_with(c, "ID3"sv)) return "audio/mpeg";
    // An MPEG audio frame starts with eleven set bits, and layer bits of 00 are reserved. ff fb
    // passes (fb & 06 is 02); ff f1 does not, its layer bits being zero.
    if (c.size() >= 2 && static_cast<unsigned char>(c[0]) == 0xff && (static_cast<unsigned char>(c[1]) & 0xe0) == 0xe0 &&
        (static_cast<unsigned char>(c[1]) & 0x06) != 0)
        return "audio/mpeg";
    if (starts_with(c, "OggS"sv)) return "audio/ogg";
    if (starts_with(c, "fLaC"sv)) return "audio/x-flac";
    if (starts_with(c, "%PDF-"sv)) return "application/pdf";
    // The literal is split because "\x00a" would take the a as another hex digit.
    if (starts_with(c,
                    "\x00"
                    "asm"sv))
        return "application/wasm";
    return std::nullopt;
}

std::string_view content_type_from_extension(std::string_view key) {
    auto slash = key.rfind('/');
    std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
    // Searching only the last segment keeps a dot in a folder name, as in "/v1.2/readme", from
    // passing as the start of an extension.
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string ext = core::ascii_lower(name.substr(dot + 1));
    static const std::array<std::pair<std::string_view, std::string_view>, 22> types{{
        {"html", "text/html"},
        {"htm", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"json", "application/json"},
        {"map", "application/json"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"woff", "application/font-woff"},
        {"woff2", "application/font-woff"},
        {"ttf", "application/font-sfnt"},
        {"otf", "application/font-sfnt"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/x-wav"},
        {"txt", "text/plain"},
        {"wasm", "application/wasm"},
    }};
    for (const auto& [e, type] : types)
        if (e == ext) return type;
    return "application/octet-stream";
}

}  // namespace

std::string asset_key_for_path(std::string_view path) {
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // Decoding comes before the split, so an encoded "%2F" separates segments like a plain slash.
    std::string decoded = core::make_valid_utf8(percent_decode(path));
    std::string key;
    std::size_t start = 0;
    // For "/a//b" the empty pieces at 0 and 3 are skipped and "/a" and "/b" are appended. Moving
    // start past the end stops the loop, also for an empty string.
    while (start <= decoded.size()) {
        std::size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        if (end > start) key.append("/").append(decoded, start, end - start);
        start = end + 1;
    }
    return key.empty() ? std::string("/index.html") : key;
}

std::optional<std::string> brotli_decode(std::string_view stream) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
    if (!state) return std::nullopt;
    std::string out;
    std::array<uint8_t, 64 * 1024> buffer;
    std::size_t available_in = stream.size();
    const auto* next_in = reinterpret_cast<const uint8_t*>(stream.data());
    for (;;) {
        std::size_t available_out = buffer.size();
        uint8_t* next_out = buffer.data();
        BrotliDecoderResult r =
            BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // The last call can deliver bytes along with its success, so output is kept before the
        // result is judged.
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) return available_in == 0 ? std::optional(std::move(out)) : std::nullopt;
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        return std::nullopt;  // corrupt, or truncated (needs more input that will never come)
    }
}

std::string content_type_for(std::string_view key, std::string_view content) {
    // An SVG is named by its extension alone, in any letter case. For other keys the content wins,
    // so PNG bytes under a ".jpg" key are image/png.
    if (!ends_with(core::ascii_lower(key), ".svg"))
        if (auto sniffed = content_type_from_signature(content)) return std::string(*sniffed);
    return std::string(content_type_from_extension(key));
}

std::optional<ServedAsset> resolve_asset(const AssetTable& table, std::string_view path) {
    const std::string key = asset_key_for_path(path);
    const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html", "/index.html"};
    for (const auto& candidate : candidates) {
        const AssetEntry* entry = table.find(candidate);
        if (!entry) continue;
        auto body = brotli_decode(entry->brotli);
        // A damaged hit ends the search; going on to the next key would answer with a different
        // file.
        if (!body) return std::nullopt;
        std::string type = content_type_for(candidate, *body);
        return ServedAsset{candidate, std::move(*body), std::move(type)};
    }
    return std::nullopt;
}

}  // namespace velto::app::assets
