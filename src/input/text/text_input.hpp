#pragma once
// Typing text: always through the clipboard (set it, then Control+V), whole or one
// character at a time, never key by key, so any character reaches the focused field
// whatever the keyboard layout. The clipboard keeps the last piece pasted; what it held
// before is not restored.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_response.hpp"
#include "core/error.hpp"
#include "platform/input.hpp"

namespace velto::input::text {

struct KeyboardTextParameters {
    std::string text;                           // UTF-8
    std::string speed_type = "instant";         // "human", "linear"; anything else pastes at once
    std::optional<std::string> speed_level;     // carried along, not read
    std::optional<std::uint32_t> custom_delay;  // ms after each character, "linear"
    std::optional<std::uint32_t> min_delay;     // ms, bounds of the random pause of "human"
    std::optional<std::uint32_t> max_delay;
    std::uint32_t repeat_count = 1;
    bool clear_before = false;  // Control+A, Delete first
    bool press_enter = false;   // Return after typing
};

// What typing works with. Empty sleep: the real clock; empty random: a uniform generator
// of whole numbers between its two bounds, both included (lower first).
struct TextDevices {
    platform::Keyboard* keyboard = nullptr;
    platform::Clipboard* clipboard = nullptr;
    std::function<void(std::uint32_t ms)> sleep;
    std::function<std::uint32_t(std::uint32_t low, std::uint32_t high)> random;
};

// Success: "Text input executed successfully on Linux" (KeyboardText) with the metadata
// Keyboard {keys: [the text], action_type "text"}. A failure stops at once with System
// InputInit naming the step ("Failed to press Ctrl key" …); text already pasted stays,
// and keys this call pressed are released.
std::expected<core::CommandResponse, core::AppError> execute_text_input(KeyboardTextParameters parameters,
                                                                        const TextDevices& devices);

// Puts the text on the clipboard, waits 5 ms, presses Control+V.
std::expected<void, core::AppError> paste_text_from_clipboard(std::string_view text, const TextDevices& devices);

// The clipboard's text; absent when it holds none or does not answer.
std::optional<std::string> get_clipboard_text(platform::Clipboard* clipboard);

// The whole text up to 20 bytes, else its longest prefix of at most 20 bytes that ends at
// a character, followed by "...".
std::string text_preview(std::string_view text);

// The text cut into whole UTF-8 characters; a byte that starts none stands alone.
std::vector<std::string_view> utf8_characters(std::string_view text);

}  // namespace velto::input::text
