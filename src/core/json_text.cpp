/*
 * Checks, optionally repairs and then parses JSON text, in that order. Both public parse functions
 * share one template, which turns the reader's exceptions into an error string. The depth check
 * and the surrogate repair are byte scans that track little more than whether they are inside a
 * string, so neither needs valid JSON.
 */
#include "core/json_text.hpp"

#include <fmt/format.h>

namespace velto::core {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code unit of a "\uXXXX" escape starting at i (the backslash), if there is one.
std::optional<unsigned> escape_at(std::string_view s, std::size_t i) {
    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return std::nullopt;
    unsigned v = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        if (!is_hex(s[k])) return std::nullopt;
        const char c = s[k];
        // Past the hex check, a character above '9' is a letter, and setting bit 0x20 makes it
        // lower case: 'D' becomes 'd' and gives 13.
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

bool is_high(unsigned u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Cuts up to the first "] " only when the message opens with '['. It returns a copy because what()
// points into the exception, which ends with the handler.
std::string strip_exception_prefix(const char* what) {
    std::string_view text(what);
    if (!text.empty() && text.front() == '[') {
        auto close = text.find("] ");
        if (close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    return std::string(text);
}

template <class Json>
std::expected<Json, std::string> parse_with(std::string_view text, JsonReadOptions options) {
    if (auto deep = json_depth_error(text, options.max_depth)) return std::unexpected(std::move(*deep));
    // Declared outside the if because text may become a view into it, and must stay readable until
    // the parse is done.
    std::string repaired;
    if (options.replace_lone_surrogates) {
        repaired = replace_lone_surrogate_escapes(text);
        text = repaired;
    }
    try {
        return Json::parse(text);
    } catch (const typename Json::exception& e) {
        return std::unexpected(strip_exception_prefix(e.what()));
    }
}

}  // namespace

std::optional<std::string> json_depth_error(std::string_view text, std::size_t max_depth) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > max_depth) return fmt::format("JSON text is nested deeper than {} levels", max_depth);
                break;
            case ']':
            case '}':
                // Keeps a stray closing bracket from wrapping the unsigned depth.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return std::nullopt;
}

std::string replace_lone_surrogate_escapes(std::string_view text) {
    std::string out;
    bool changed = false;
    bool in_string = false;
    std::size_t copied = 0;  // text[0, copied) is already in out
    auto replace = [&](std::size_t at) {
        if (!changed) out.reserve(text.size());
        changed = true;
        out.append(text.substr(copied, at - copied));
        out.append("\\uFFFD");
        copied = at + 6;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!in_string) {
            if (c == '"') in_string = true;
            continue;
        }
        if (c == '"') {
            in_string = false;
            continue;
        }
        if (c != '\\') continue;
        auto unit = escape_at(text, i);
        // An escaped backslash before "uD800" lands here too. Skipping both backslashes keeps the
        // second from being read as the start of an escape.
        if (!unit) {
            ++i;  // any other escape: skip the escaped character
            continue;
        }
        if (is_high(*unit)) {
            auto next = escape_at(text, i + 6);
            if (next && is_low(*next)) {
                i += 11;  // a proper pair
                continue;
            }
            replace(i);
        } else if (is_low(*unit)) {
            replace(i);
        }
        // Five plus the loop's own step pass the six-character escape, as eleven plus one pass a
        // pair.
        i += 5;
    }
    if (!changed) return std::string(text);
    out.append(text.substr(copied));
    return out;
}

std::expected<nlohmann::json, std::string> parse_json_text(std::string_view text, JsonReadOptions options) {
    return parse_with<nlohmann::json>(text, options);
}

std::expected<nlohmann::ordered_json, std::string> parse_ordered_json_text(std::string_view text, JsonReadOptions options) {
    return parse_with<nlohmann::ordered_json>(text, options);
}

}  // namespace velto::core
