/*
 * Splits a combination at its plus signs, turns each part into the keysyms that can stand for it,
 * and asks the hot-key object whether one of them is down. The pressed test and the release watch
 * share the splitter and the keysym mapping, but treat a part that names no key differently: the
 * first fails on it, the second skips it. Nothing is kept between calls, so each answer is read
 * afresh.
 */
#include "input/keyboard/held_keys.hpp"

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "core/text.hpp"
#include "platform/platform.hpp"

namespace velto::input::keyboard {

namespace {

using platform::KeySym;

// 1 to 12 from the digits after "f" (leading zeros allowed); none otherwise.
std::optional<int> function_key(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
        // Checked after each digit, so n never passes 129 and a long run of digits cannot
        // overflow: "13" stops here, "0012" ends as 12.
        if (n > 12) return std::nullopt;
    }
    if (n < 1) return std::nullopt;
    return n;
}

// The keysyms one part stands for; none when it names no key (digits only with `digits`).
std::optional<std::vector<KeySym>> keys_of(const std::string& part, bool digits) {
    if (part.size() == 1) {
        const char c = part[0];
        if (c >= 'a' && c <= 'z') return std::vector<KeySym>{static_cast<KeySym>(XK_a + (c - 'a'))};
        if (digits && c >= '0' && c <= '9') return std::vector<KeySym>{static_cast<KeySym>(XK_0 + (c - '0'))};
        return std::nullopt;
    }
    if (part == "ctrl") return std::vector<KeySym>{XK_Control_L, XK_Control_R};
    if (part == "shift") return std::vector<KeySym>{XK_Shift_L, XK_Shift_R};
    if (part == "alt") return std::vector<KeySym>{XK_Alt_L, XK_Alt_R};
    // A lone "f" has already returned as a letter. "f5" gives XK_F1 + 4; "f13" falls through to
    // none.
    if (part.size() > 1 && part[0] == 'f')
        if (auto n = function_key(std::string_view(part).substr(1)))
            return std::vector<KeySym>{static_cast<KeySym>(XK_F1 + (*n - 1))};
    return std::nullopt;
}

}  // namespace

std::vector<std::string> shortcut_key_parts(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t plus = text.find('+', start);
        std::string_view part = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front()))) part.remove_prefix(1);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back()))) part.remove_suffix(1);
        parts.push_back(core::ascii_lower(part));
        if (plus == std::string_view::npos) return parts;
        // After a trailing plus, as in "ctrl+", start equals the length; substr accepts that and
        // yields a last empty part.
        start = plus + 1;
    }
}

bool is_key_combination_pressed(platform::Platform& platform, std::string_view combination) {
    return platform.hotkeys != nullptr && is_key_combination_pressed(*platform.hotkeys, combination);
}

bool is_key_combination_pressed(platform::HotKeys& keys, std::string_view combination) {
    for (const std::string& part : shortcut_key_parts(combination)) {
        auto wanted = keys_of(part, true);
        // An empty text splits into one empty part, so it fails here and never reaches the true
        // below.
        if (!wanted || !keys.any_held(*wanted)) return false;
    }
    return true;
}

bool any_watched_key_held(platform::HotKeys& keys, std::string_view combination, std::span<const KeySym> ours) {
    for (const std::string& part : shortcut_key_parts(combination)) {
        auto wanted = keys_of(part, false);
        if (!wanted) continue;
        // With XK_Control_L in ours, "ctrl" is still watched through XK_Control_R; a part left
        // with no keysym is passed over.
        std::erase_if(*wanted, [&](KeySym k) { return std::ranges::find(ours, k) != ours.end(); });
        if (!wanted->empty() && keys.any_held(*wanted)) return true;
    }
    return false;
}

}  // namespace velto::input::keyboard
