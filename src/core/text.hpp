#pragma once
// Small text helpers shared by the core services.

#include <string>
#include <string_view>

namespace velto::core {

// ASCII letters lower- or upper-cased, every other byte kept: for names compared without
// case (keys, extensions, header names), never for text a person wrote.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

// Base64 of the bytes (the standard alphabet, padded with "=" to a multiple of four).
std::string base64_encode(std::string_view bytes);

// Full Unicode lower-case mapping of UTF-8 text ("É" becomes "é"). Bytes that are not valid
// UTF-8 become U+FFFD first, so the result is always valid UTF-8.
std::string unicode_lower(std::string_view text);

// Whether the text is valid UTF-8 (what a JSON writer can write out). U+0000 is valid: a
// stored text may hold it, and JSON writes it as "\u0000".
bool is_valid_utf8(std::string_view text);

// The text with every byte that is not valid UTF-8 replaced by U+FFFD; U+0000 is kept.
std::string make_valid_utf8(std::string_view text);

// ISO 8859-1 text (X's STRING) as UTF-8: every byte is the code point of its value.
std::string latin1_to_utf8(std::string_view text);

// Cuts UTF-8 text after its first max_chars code points (never inside a character).
std::string_view utf8_prefix(std::string_view text, std::size_t max_chars);

}  // namespace velto::core

namespace velto::core {
// Removes Unicode white space (the White_Space property) at both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);
}  // namespace velto::core
