/*
 * Turns argument lists and key/value pairs into desktop entry text. exec_value quotes each
 * argument, joins them with spaces and then escapes the whole line, while desktop_entry_text only
 * concatenates, so a raw line feed in a value would start another key. The functions keep no state
 * and report no errors; has_forbidden_control is a separate test for callers to make beforehand.
 */
#include "desktop/launchers/desktop_entry.hpp"

namespace velto::desktop::launchers {

namespace {

// The characters the Desktop Entry rules reserve in an Exec argument.
bool is_reserved(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '"':
        case '\'':
        case '\\':
        case '>':
        case '<':
        case '~':
        case '|':
        case '&':
        case ';':
        case '$':
        case '*':
        case '?':
        case '#':
        case '(':
        case ')':
        case '`': return true;
        default: return false;
    }
}

}  // namespace

std::string escape_entry_value(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case ' ':
                // A key file drops white space after "="; only a leading one needs saying.
                out += i == 0 ? "\\s" : " ";
                break;
            default: out += c;
        }
    }
    return out;
}

std::string quote_exec_argument(std::string_view arg, bool always) {
    bool quote = always || arg.empty();
    for (char c : arg) quote = quote || is_reserved(c);
    std::string out;
    out.reserve(arg.size() + 4);
    if (quote) out += '"';
    for (char c : arg) {
        // Doubling does not depend on quoting: 50% holds no reserved character and becomes 50%%
        // without quotes.
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

std::string exec_value(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& arg : argv) {
        // An empty argument comes back as two quote marks, so line is empty only before the first
        // argument.
        if (!line.empty()) line += ' ';
        line += quote_exec_argument(arg);
    }
    // Escaping comes last so that it also covers the backslashes that quoting added: a$b is quoted
    // as "a\$b" and stored as "a\\$b".
    return escape_entry_value(line);
}

bool has_forbidden_control(std::string_view text) {
    // unsigned char matters: where char is signed, the bytes of non-ASCII UTF-8 text would be
    // negative and count as below 0x20.
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return true;
    }
    return false;
}

std::string desktop_entry_text(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string text = "[Desktop Entry]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    return text;
}

}  // namespace velto::desktop::launchers
