#include "core/text.hpp"

#include <glib.h>
#include <sodium.h>

#include <utility>

namespace velto::core {

namespace {

// GLib's UTF-8 functions are quick but treat NUL as the end of the text (its validator
// refuses it, its repair and case mapping stop or replace there), while U+0000 is a
// character like any other: a stored text may hold it and JSON writes it as "\u0000".
// So they are given the pieces between NULs, and the NULs are kept.
template <class F>
void for_each_piece(std::string_view text, F&& piece) {
    for (;;) {
        const auto nul = text.find('\0');
        piece(text.substr(0, nul));
        if (nul == std::string_view::npos) return;
        text.remove_prefix(nul + 1);
    }
}

}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string base64_encode(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

std::string unicode_lower(std::string_view text) {
    const std::string valid = make_valid_utf8(text);
    std::string out;
    out.reserve(valid.size());
    bool first = true;
    for_each_piece(valid, [&](std::string_view piece) {
        if (!std::exchange(first, false)) out.push_back('\0');
        if (piece.empty()) return;
        gchar* lower = g_utf8_strdown(piece.data(), static_cast<gssize>(piece.size()));
        out.append(lower);
        g_free(lower);
    });
    return out;
}

bool is_valid_utf8(std::string_view text) {
    bool valid = true;
    for_each_piece(text, [&](std::string_view piece) {
        if (valid && !piece.empty()) valid = g_utf8_validate_len(piece.data(), piece.size(), nullptr) != FALSE;
    });
    return valid;
}

std::string make_valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for_each_piece(text, [&](std::string_view piece) {
        if (!std::exchange(first, false)) out.push_back('\0');
        if (piece.empty()) return;
        gchar* valid = g_utf8_make_valid(piece.data(), static_cast<gssize>(piece.size()));
        out.append(valid);
        g_free(valid);
    });
    return out;
}

std::string latin1_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_chars) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte that is not a continuation byte starts a new character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == max_chars) return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

}  // namespace velto::core

namespace velto::core {

namespace {

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

// Decodes the character starting at i; {0xFFFFFFFF, 1} for a byte that starts no valid one.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) return {0xFFFFFFFF, 1};
    char32_t c = b0 & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {0xFFFFFFFF, 1};
        c = (c << 6) | (b & 0x3F);
    }
    return {c, len};
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [c, len] = decode_at(text, begin);
        if (!is_white_space(c)) break;
        begin += len;
    }
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        auto [c, len] = decode_at(text, i);
        i += len;
        if (!is_white_space(c)) end = i;
    }
    return text.substr(begin, end - begin);
}

}  // namespace velto::core
