/*
 * Brings shortcut texts to one spelling, so that texts typed in different ways can meet under one
 * key. A text is cut at its plus signs, the parts are rewritten one by one and joined again in the
 * order they came. That step never reorders modifiers; combination_key gets a fixed order by
 * parsing and rendering the text first.
 */
#include "desktop/shortcuts/shortcut_text.hpp"

#include <cctype>

#include "core/text.hpp"
#include "platform/hotkeys.hpp"

namespace velto::desktop::shortcuts {

namespace {

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        // A text without a plus sign, even an empty one, gives one part, and a trailing plus gives
        // an empty last part.
        if (plus == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
}

std::string normalize_part(std::string_view part) {
    const std::string l = core::ascii_lower(part);
    if (l == "alt") return "Alt";
    if (l == "cmd" || l == "meta") return "Cmd";
    if (l == "shift") return "Shift";
    if (l == "control") return "Ctrl";
    // Four bytes: a letter code such as "KeyK" (a multi-byte character is not one).
    if (l.size() == 4 && l.starts_with("key")) return core::ascii_upper(l.substr(3));
    // A lone "f" is kept out by the length test: with no characters to check, the flag would stay
    // true.
    if (l.size() > 1 && l[0] == 'f') {
        bool digits = true;
        for (char c : l.substr(1)) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) return core::ascii_upper(part);
    }
    return std::string(part);
}

}  // namespace

std::string normalize_shortcut_format(std::string_view text) {
    std::string out;
    bool first = true;
    for (std::string_view part : split(text)) {
        if (!first) out += '+';
        first = false;
        out += normalize_part(part);
    }
    return out;
}

std::string combination_key(std::string_view text) {
    auto key = platform::parse_hot_key(text);
    if (!key) return std::string(text);
    return normalize_shortcut_format(platform::render_hot_key(*key));
}

}  // namespace velto::desktop::shortcuts
