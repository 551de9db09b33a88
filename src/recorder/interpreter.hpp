#pragma once
// How a recording turns each input into captured events: characters gather into text
// runs, keys that type nothing become key events with the modifiers held at the time,
// buttons and pointer moves are kept as they come, and the page hears of every recorded
// action. Every function here runs with the state's lock held by the caller.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recorder/events.hpp"

namespace velto::core {
class App;
}

namespace velto::recorder {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

struct RecorderState {
    explicit RecorderState(Clock c = [] { return std::chrono::steady_clock::now(); }) : clock(std::move(c)) {}

    Clock clock;
    std::optional<std::pair<double, double>> last_mouse_position;
    std::optional<std::uint64_t> text_start_ms;
    std::string text_buffer;
    std::vector<CapturedEvent> events;
    std::vector<Key> held_modifiers;
    std::optional<std::pair<Key, std::chrono::steady_clock::time_point>> last_key_press;
    std::optional<std::chrono::steady_clock::time_point> start_time;
    std::size_t action_count = 0;
    bool is_recording = false;
    bool with_movements = false;

    std::uint64_t elapsed_ms() const;
    // Clears everything a recording gathers; keeps with_movements.
    void reset();
    void start(bool movements);
};

// The character of a layout's text that may go into a run: its first character when that
// is printable (or a tab, line feed or carriage return), else none.
std::optional<std::string> typed_character(const std::optional<std::string>& produced);

// Whether a key press feeds the text run: it types a character, or no modifier is held and
// it is a text key. A key that types nothing while a modifier is held is a combination.
bool can_produce_text(Key key, const std::vector<Key>& held, const std::optional<std::string>& produced);

// `app` null: nothing is sent to the page.
void process_event(RecorderState& state, const InputEvent& input, core::App* app);
void flush_text_buffer(RecorderState& state, std::uint64_t timestamp_ms, core::App* app);
// At the end of a recording: what is still in the run is recorded, silently.
void flush_remaining_text_buffer(RecorderState& state);
// Whether the flush timer should close the run now, and the time to stamp it with.
std::pair<bool, std::uint64_t> should_flush_text_buffer(const RecorderState& state);

}  // namespace velto::recorder
