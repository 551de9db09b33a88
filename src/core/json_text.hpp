#pragma once
// Reading JSON text that comes from outside the process: bridge messages, imported files,
// macro files, stored texts and store files. Parsing is iterative, but copying and writing
// out a value recurse once per level, so every such text goes through one depth limit first.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velto::core {

// Deepest nesting of arrays and objects accepted in a text from outside.
inline constexpr std::size_t kMaxJsonDepth = 512;

// "JSON text is nested deeper than 512 levels", or nothing when the text is within the limit.
// Only brackets outside strings count; the text need not be valid JSON.
std::optional<std::string> json_depth_error(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// The text with every lone UTF-16 surrogate escape (a "\uD800" with no low half after it,
// or a low half on its own) written as "\uFFFD", which a strict JSON reader then accepts.
// A text without one comes back unchanged.
std::string replace_lone_surrogate_escapes(std::string_view text);

struct JsonReadOptions {
    std::size_t max_depth = kMaxJsonDepth;
    bool replace_lone_surrogates = false;
};

// Parses text from outside: the depth limit first, then the JSON reader. The error is the
// depth text or the reader's own message (without its "[json.exception…]" prefix).
std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text, JsonReadOptions options = {});
std::expected<nlohmann::ordered_json, std::string> parse_ordered_json_text(std::string_view text,
                                                                           JsonReadOptions options = {});

}  // namespace velto::core
