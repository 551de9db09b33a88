/*
 * Types text by pasting it piece by piece. execute_text_input runs the rounds: an optional clear,
 * then one paste or one per character, then an optional Enter. Each piece goes through
 * paste_text_from_clipboard, which writes the clipboard and lets send_keys play the Control+V
 * chord. Errors travel up as std::expected and end the run at the failing step. Pauses and random
 * draws use the hooks in TextDevices when they are set; the random engine is the one piece of
 * state kept between calls.
 */
#include "input/text/text_input.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "core/logging.hpp"

namespace velto::input::text {

namespace {

// X keysyms (X11/keysymdef.h), spelled out so this layer needs no X header.
constexpr platform::KeySym kControl = 0xffe3;  // XK_Control_L
constexpr platform::KeySym kA = 0x61;          // XK_a
constexpr platform::KeySym kV = 0x76;          // XK_v
constexpr platform::KeySym kDelete = 0xffff;   // XK_Delete
constexpr platform::KeySym kReturn = 0xff0d;   // XK_Return

constexpr const char* kNoKeyboard = "No keyboard input on this desktop";

constexpr std::size_t kPreviewBytes = 20;
constexpr std::uint32_t kBeforePasteMs = 5;
// Waited twice per clear, after the selection and after Delete, so a clear adds 40 ms.
constexpr std::uint32_t kClearStepMs = 20;
constexpr std::uint32_t kBetweenRepetitionsMs = 50;

struct KeyStep {
    platform::KeySym key;
    bool down;
    const char* failure;
};

// Presses and releases in order. A step that fails ends the sequence; whatever this
// sequence left down is let go before the error returns, so a failure never leaves
// Control held on the user's keyboard.
std::expected<void, core::AppError> send_keys(platform::Keyboard& keyboard, std::initializer_list<KeyStep> steps) {
    // Keys pressed and not yet released, oldest first.
    std::vector<platform::KeySym> down;
    for (const KeyStep& step : steps) {
        auto sent = step.down ? keyboard.press(step.key) : keyboard.release(step.key);
        if (!sent) {
            // The device's own reason goes to the log; the caller gets just the step's fixed text.
            core::Logger::log(core::LogCategory::Error, fmt::format("{}: {}", step.failure, sent.error()));
            // Newest first, so a modifier is let go after the key it modifies. Results are ignored
            // because the first failure is the one to report.
            for (auto it = down.rbegin(); it != down.rend(); ++it) (void)keyboard.release(*it);
            return std::unexpected(core::AppError::input_init(step.failure));
        }
        if (step.down) {
            down.push_back(step.key);
        } else {
            // Reached only after a successful release. A key whose release failed stays in the
            // list and gets a second try in the cleanup above.
            std::erase(down, step.key);
        }
    }
    return {};
}

void sleep_ms(const TextDevices& devices, std::uint32_t ms) {
    if (devices.sleep) {
        devices.sleep(ms);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

std::uint32_t random_between(const TextDevices& devices, std::uint32_t a, std::uint32_t b) {
    // The distribution below requires its lower bound first, but callers may pass the two swapped:
    // 200 and 50 become 50 and 200.
    const auto low = std::min(a, b);
    const auto high = std::max(a, b);
    if (devices.random) return devices.random(low, high);
    // One engine serves all threads and drawing changes its state, hence the lock. A random hook
    // returns before this point and runs without it.
    static std::mutex mutex;
    static std::mt19937 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    return std::uniform_int_distribution<std::uint32_t>(low, high)(engine);
}

// Length in bytes of the character starting at a valid index. The high bits of the first byte give
// it: "€" starts with 0xE2, whose upper half is 0xE, so 3. The result is at least 1 even for
// malformed input, which keeps the loop in utf8_characters moving.
std::size_t character_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        // Continuation bytes have the top bits 10. If one doesn't, the first byte counts alone and
        // the next call starts at the byte after it.
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

}  // namespace

// The views point into the caller's text, which must outlive them. Joined in order they give back
// the same bytes; empty text gives an empty list.
std::vector<std::string_view> utf8_characters(std::string_view text) {
    std::vector<std::string_view> characters;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = character_length(text, at);
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

std::string text_preview(std::string_view text) {
    if (text.size() <= kPreviewBytes) return std::string(text);
    std::size_t end = 0;
    for (std::string_view character : utf8_characters(text)) {
        // Nineteen a's and "é" stop at 19, because 19 + 2 is over 20. The text is longer than the
        // limit here, so the loop ends through this break, with end between 17 and 20.
        if (end + character.size() > kPreviewBytes) break;
        end += character.size();
    }
    return fmt::format("{}...", text.substr(0, end));
}

std::expected<void, core::AppError> paste_text_from_clipboard(std::string_view text, const TextDevices& devices) {
    if (devices.clipboard == nullptr) return std::unexpected(core::AppError::input_init("Failed to open clipboard"));
    // Both devices are checked before set_text, so a missing keyboard leaves the clipboard
    // untouched.
    if (devices.keyboard == nullptr) return std::unexpected(core::AppError::input_init(kNoKeyboard));
    if (auto set = devices.clipboard->set_text(std::string(text)); !set) {
        core::Logger::log(core::LogCategory::Error, fmt::format("Failed to set clipboard data: {}", set.error()));
        return std::unexpected(core::AppError::input_init("Failed to set clipboard data"));
    }
    // The clipboard has to be set before the chord, or the focused field would paste its former
    // content.
    sleep_ms(devices, kBeforePasteMs);
    return send_keys(*devices.keyboard, {{kControl, true, "Failed to press Ctrl key"},
                                         {kV, true, "Failed to press V key"},
                                         {kV, false, "Failed to release V key"},
                                         {kControl, false, "Failed to release Ctrl key"}});
}

// A null clipboard and a failed read both become nullopt and the reason is dropped; an empty
// string is passed on as a value.
std::optional<std::string> get_clipboard_text(platform::Clipboard* clipboard) {
    if (clipboard == nullptr) return std::nullopt;
    auto text = clipboard->text();
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::expected<core::CommandResponse, core::AppError> execute_text_input(KeyboardTextParameters parameters,
                                                                        const TextDevices& devices) {
    // The log context gets this shortened text; the full text goes into the reply's metadata.
    const std::string preview = text_preview(parameters.text);
    const core::KeyboardAction log_context({fmt::format("Text: {}", preview)}, "Text Input");
    if (devices.keyboard == nullptr) return std::unexpected(core::AppError::input_init(kNoKeyboard));
    platform::Keyboard& keyboard = *devices.keyboard;

    // A repeat_count of 0 skips the loop and still answers with success, with nothing pasted.
    for (std::uint32_t round = 0; round < parameters.repeat_count; ++round) {
        if (round > 0) sleep_ms(devices, kBetweenRepetitionsMs);

        if (parameters.clear_before) {
            auto selected = send_keys(keyboard, {{kControl, true, "Failed to press Ctrl key"},
                                                 {kA, true, "Failed to press A key"},
                                                 {kA, false, "Failed to release A key"},
                                                 {kControl, false, "Failed to release Ctrl key"}});
            if (!selected) return std::unexpected(selected.error());
            sleep_ms(devices, kClearStepMs);
            auto deleted = send_keys(
                keyboard, {{kDelete, true, "Failed to press Delete key"}, {kDelete, false, "Failed to release Delete key"}});
            if (!deleted) return std::unexpected(deleted.error());
            sleep_ms(devices, kClearStepMs);
        }

        // An absent delay counts as 0. Either flag being true therefore guarantees that the
        // optional dereferenced for the pause below has a value.
        const bool human = parameters.speed_type == "human" && parameters.max_delay.value_or(0) != 0;
        const bool linear = parameters.speed_type == "linear" && parameters.custom_delay.value_or(0) != 0;
        if (human || linear) {
            for (std::string_view character : utf8_characters(parameters.text)) {
                if (auto pasted = paste_text_from_clipboard(character, devices); !pasted) {
                    return std::unexpected(pasted.error());
                }
                // An absent min_delay draws from 0 up to max_delay. If human is false here, linear
                // is true.
                sleep_ms(devices, human ? random_between(devices, parameters.min_delay.value_or(0), *parameters.max_delay)
                                        : *parameters.custom_delay);
            }
        } else if (auto pasted = paste_text_from_clipboard(parameters.text, devices); !pasted) {
            return std::unexpected(pasted.error());
        }

        if (parameters.press_enter) {
            auto entered = send_keys(
                keyboard, {{kReturn, true, "Failed to press Enter key"}, {kReturn, false, "Failed to release Enter key"}});
            if (!entered) return std::unexpected(entered.error());
        }
    }

    // Reached only when no round failed.
    log_context.log_success("Linux");
    return core::CommandResponse::make_success(core::ActionType::KeyboardText, "Text input executed successfully on Linux",
                                               core::action_metadata::Keyboard{{parameters.text}, "text"});
}

}  // namespace velto::input::text
