/*
 * Turns shortcut text into a HotKey, a HotKey back into text and a code into an X keysym.
 * parse_hot_key() splits the text at each "+", tries a part as a modifier first and then lets
 * code_of() look for a key, which yields one spelling of the code whatever case or alias was
 * written. render_hot_key() writes that form, which parses back to an equal value, and
 * keysym_for_code() expects exactly that spelling. The last function passes the modifiers held in
 * the input ledger on to the hot keys.
 */
#include "platform/hotkeys.hpp"

#include <X11/keysym.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

#include "platform/held_input.hpp"

namespace velto::platform {

namespace {

// code_of() compares these names lower-cased, keysym_for_code() exactly as written, so the
// spelling in the table is the one a HotKey carries.
struct NamedCode {
    std::string_view code;
    KeySym keysym;
};

// Every code besides letters, digits and function keys, with the keysym of its key.
constexpr std::array kNamedCodes = {
    NamedCode{"Space", XK_space},
    NamedCode{"Enter", XK_Return},
    NamedCode{"Tab", XK_Tab},
    NamedCode{"Escape", XK_Escape},
    NamedCode{"Backspace", XK_BackSpace},
    NamedCode{"Delete", XK_Delete},
    NamedCode{"Insert", XK_Insert},
    NamedCode{"Home", XK_Home},
    NamedCode{"End", XK_End},
    NamedCode{"PageUp", XK_Prior},
    NamedCode{"PageDown", XK_Next},
    NamedCode{"ArrowUp", XK_Up},
    NamedCode{"ArrowDown", XK_Down},
    NamedCode{"ArrowLeft", XK_Left},
    NamedCode{"ArrowRight", XK_Right},
    NamedCode{"PrintScreen", XK_Print},
    NamedCode{"Pause", XK_Pause},
    NamedCode{"Minus", XK_minus},
    NamedCode{"Equal", XK_equal},
    NamedCode{"BracketLeft", XK_bracketleft},
    NamedCode{"BracketRight", XK_bracketright},
    NamedCode{"Backslash", XK_backslash},
    NamedCode{"Semicolon", XK_semicolon},
    NamedCode{"Quote", XK_apostrophe},
    NamedCode{"Backquote", XK_grave},
    NamedCode{"Comma", XK_comma},
    NamedCode{"Period", XK_period},
    NamedCode{"Slash", XK_slash},
};

// Other names people write for those keys, lower-cased.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kAliases = {{
    {"return", "Enter"},
    {"esc", "Escape"},
    {"del", "Delete"},
    {"ins", "Insert"},
    {"pgup", "PageUp"},
    {"pgdn", "PageDown"},
    {"up", "ArrowUp"},
    {"down", "ArrowDown"},
    {"left", "ArrowLeft"},
    {"right", "ArrowRight"},
    {"print", "PrintScreen"},
    {"prtsc", "PrintScreen"},
    {"break", "Pause"},
}};

// The plus sign has no entry: parse_hot_key() splits at it before code_of() sees a part.
constexpr std::array<std::pair<char, std::string_view>, 11> kPunctuation = {{
    {'-', "Minus"},
    {'=', "Equal"},
    {'[', "BracketLeft"},
    {']', "BracketRight"},
    {'\\', "Backslash"},
    {';', "Semicolon"},
    {'\'', "Quote"},
    {'`', "Backquote"},
    {',', "Comma"},
    {'.', "Period"},
    {'/', "Slash"},
}};

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower() is undefined for a negative char, hence the cast to unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Takes lower-cased text. The word "meta" gives kModSuper here, while modifiers_of() counts the
// Meta keysyms as kModAlt.
std::optional<std::uint8_t> modifier_of(std::string_view lowered) {
    if (lowered == "ctrl" || lowered == "control") return kModControl;
    if (lowered == "alt" || lowered == "option") return kModAlt;
    if (lowered == "shift") return kModShift;
    if (lowered == "super" || lowered == "cmd" || lowered == "command" || lowered == "meta" || lowered == "win")
        return kModSuper;
    return std::nullopt;
}

// 1 to 24 from the digits after "f"; none otherwise.
std::optional<int> function_number(std::string_view digits) {
    if (digits.empty() || digits.size() > 2) return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The whole text must be a number: "1a" stops at the "a" and is refused, as are 0 and 25,
    // while "05" gives 5.
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > 24) return std::nullopt;
    return n;
}

// The W3C code of one key part, none when the part names no key this layer knows.
std::optional<std::string> code_of(std::string_view part) {
    // The part must not be empty, because l[0] is read below; parse_hot_key() turns empty parts
    // away first.
    const std::string l = lower(part);
    if (l.size() == 1) {
        const char c = l[0];
        if (c >= 'a' && c <= 'z') return fmt::format("Key{}", static_cast<char>(std::toupper(c)));
        if (c >= '0' && c <= '9') return fmt::format("Digit{}", c);
        for (const auto& [ch, code] : kPunctuation)
            if (ch == c) return std::string(code);
        return std::nullopt;
    }
    if (l.size() == 4 && l.starts_with("key") && l[3] >= 'a' && l[3] <= 'z')
        return fmt::format("Key{}", static_cast<char>(std::toupper(l[3])));
    if (l.size() == 6 && l.starts_with("digit") && l[5] >= '0' && l[5] <= '9') return fmt::format("Digit{}", l[5]);
    // One-character parts were settled above, so "f" gives "KeyF" while "f12" gets here and gives
    // "F12".
    if (l[0] == 'f')
        if (auto n = function_number(std::string_view(l).substr(1))) return fmt::format("F{}", *n);
    for (const NamedCode& named : kNamedCodes)
        if (lower(named.code) == l) return std::string(named.code);
    for (const auto& [alias, code] : kAliases)
        if (alias == l) return std::string(code);
    return std::nullopt;
}

}  // namespace

std::expected<HotKey, std::string> parse_hot_key(std::string_view text) {
    if (trim(text).empty()) return std::unexpected(std::string("the shortcut is empty"));
    HotKey key;
    std::optional<std::string> key_part;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        // For "Ctrl + k" the parts are "Ctrl" and "k", giving kModControl and "KeyK". After a
        // trailing "+", start equals the text's length, which substr() allows; the part is then
        // empty and refused.
        const std::string_view part = trim(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start));
        if (part.empty()) return std::unexpected(fmt::format("the shortcut \"{}\" has an empty part", text));
        if (auto mod = modifier_of(lower(part))) {
            key.modifiers |= *mod;
        } else if (auto code = code_of(part)) {
            // A second key is an error, even the same one again. key_part keeps the caller's
            // spelling for the message.
            if (key_part)
                return std::unexpected(
                    fmt::format("the shortcut \"{}\" has more than one key (\"{}\" and \"{}\")", text, *key_part, part));
            key_part = std::string(part);
            key.code = std::move(*code);
        } else {
            return std::unexpected(fmt::format("unknown key \"{}\" in the shortcut \"{}\"", part, text));
        }
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    if (!key_part) return std::unexpected(fmt::format("the shortcut \"{}\" has modifiers but no key", text));
    return key;
}

std::string render_hot_key(const HotKey& key) {
    // The fixed order makes equal hot keys give equal text: modifiers 5 (1 + 4) with "KeyK" gives
    // "shift+alt+KeyK".
    std::string out;
    if (key.modifiers & kModShift) out += "shift+";
    if (key.modifiers & kModControl) out += "control+";
    if (key.modifiers & kModAlt) out += "alt+";
    if (key.modifiers & kModSuper) out += "super+";
    out += key.code;
    return out;
}

std::optional<KeySym> keysym_for_code(std::string_view code) {
    // Letters map to the lower-case keysyms: "KeyC" gives XK_a + 2, which is XK_c.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<KeySym>(XK_a + (code[3] - 'A'));
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return static_cast<KeySym>(XK_0 + (code[5] - '0'));
    // function_number() would accept "05", so a leading zero is refused here and "F5" stays the
    // one spelling; it gives XK_F1 + 4.
    if (code.size() >= 2 && code[0] == 'F' && code[1] != '0')
        if (auto n = function_number(code.substr(1))) return static_cast<KeySym>(XK_F1 + (*n - 1));
    for (const NamedCode& named : kNamedCodes)
        if (named.code == code) return named.keysym;
    return std::nullopt;
}

void follow_held_modifiers(InputLedger& ledger, HotKeys& hotkeys) {
    // The lambda keeps a reference to hotkeys and runs while the ledger's mutex is held, so
    // set_held_modifiers() must not wait for a thread that needs the ledger. Nothing is passed on
    // until the first change after this call.
    ledger.add_listener([&hotkeys](const HeldInput& held) { hotkeys.set_held_modifiers(modifiers_of(held.keys)); });
}

}  // namespace velto::platform
