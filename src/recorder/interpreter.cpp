/*
 * Turns live input into the event list of a RecorderState. process_event stamps an input with the
 * milliseconds since start, tracks held modifiers, and either adds a character to text_buffer or
 * appends an event. close_run ends an open run and appends it as one event; a long enough pause, a
 * key that types nothing and a button press all lead there. A timer can ask
 * should_flush_text_buffer and then call flush_text_buffer, and flush_remaining_text_buffer
 * empties the run at the end. start has to come first, because input is ignored while is_recording
 * is false.
 */
#include "recorder/interpreter.hpp"

#include <algorithm>

#include "core/app.hpp"

namespace velto::recorder {

namespace {

// A pause of exactly this length already ends a run, both at the next key and for the timer.
constexpr auto kRunPause = std::chrono::milliseconds(500);

// The first code point of a UTF-8 text and its length in bytes; none for a broken sequence.
std::optional<std::pair<char32_t, std::size_t>> first_code_point(const std::string& s) {
    if (s.empty()) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(s[0]);
    // The lead byte's high bits give the length; 0 stands for a byte that cannot start a
    // character. For C3 A9 the length is 2, the lead byte leaves 3, and 3 * 64 + 0x29 makes 0xE9,
    // "é".
    std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || s.size() < len) return std::nullopt;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b >> 6) != 0x2) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    return std::pair{cp, len};
}

void tell_page(core::App* app, const RecorderState& state, const std::string& debug) {
    if (app == nullptr) return;
    // A page that cannot be told changes nothing of the recording.
    (void)app->emit("recording-action-captured", state.action_count);
    (void)app->emit("recording-debug-event", debug);
}

void append(RecorderState& state, std::vector<Key> modifiers, std::optional<std::string> text, InputAction event,
            std::uint64_t ts) {
    state.events.push_back({std::move(modifiers), std::move(text), event, ts});
}

// One byte becomes an ordinary key press when a key is known for it; anything else becomes an F1
// press carrying the text. A lone "é" is two bytes and takes the second way. With no app the event
// is still appended, but action_count stays as it was.
void process_text_content(RecorderState& state, const std::string& text, std::uint64_t ts, core::App* app) {
    if (text.empty()) return;
    if (text.size() == 1) {
        if (auto key = key_for_single_character(text[0])) append(state, {}, std::nullopt, InputAction::key_press(*key), ts);
        else append(state, {}, text, InputAction::key_press(KeyCode::F1), ts);
        if (app != nullptr) {
            ++state.action_count;
            tell_page(app, state, "KeyPress: " + text);
        }
        return;
    }
    append(state, {}, text, InputAction::key_press(KeyCode::F1), ts);
    if (app != nullptr) {
        ++state.action_count;
        tell_page(app, state, "Text: " + text);
    }
}

// Closes an open run, stamped with its first character's time (or `ts` when unknown).
void close_run(RecorderState& state, std::uint64_t ts, core::App* app) {
    if (state.text_buffer.empty()) return;
    std::string text = std::exchange(state.text_buffer, {});
    // The event is appended on closing but carries the time of the first character. Pointer moves
    // made during the run therefore stand before it with later stamps: run begun at 1000, move at
    // 1200, closed at 1600 gives the move, then the text stamped 1000.
    const std::uint64_t at = state.text_start_ms.value_or(ts);
    state.text_start_ms.reset();
    process_text_content(state, text, at, app);
}

// Counts the action even without an app, unlike process_text_content.
void add_key_event(RecorderState& state, Key key, std::uint64_t ts, std::vector<Key> modifiers, core::App* app) {
    append(state, std::move(modifiers), std::nullopt, InputAction::key_press(key), ts);
    ++state.action_count;
    tell_page(app, state, "KeyPress: " + key_name(key));
}

void handle_text_key(RecorderState& state, Key key, std::uint64_t ts, std::chrono::steady_clock::time_point now,
                     core::App* app, const std::optional<std::string>& produced) {
    std::optional<std::string> ch = typed_character(produced);
    // A space bar press counts as a space even when the layout reports no text.
    if (!ch && key.code == KeyCode::Space) ch = " ";
    if (!ch) return;  // the layout typed nothing for it (a dead key, say)
    // The pause is measured from the previous key, not from the start of the run. Keys at 0, 400
    // and 800 form one run; the next at 1300 is 500 later, closes it and opens another.
    const bool continues = state.last_key_press && can_produce_text(key, state.held_modifiers, produced) &&
                           now - state.last_key_press->second < kRunPause;
    if (continues) {
        // The buffer can be empty although the last key was recent, after a button press or a key
        // that types nothing closed the run. The new run then needs its own start time.
        if (state.text_buffer.empty()) state.text_start_ms = ts;
    } else {
        close_run(state, ts, app);
        state.text_start_ms = ts;
    }
    state.text_buffer += *ch;
    state.last_key_press = {key, now};
}

}  // namespace

// 0 before start and after reset. It reads the injected clock, the same one that measures the
// pauses.
std::uint64_t RecorderState::elapsed_ms() const {
    if (!start_time) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(clock() - *start_time).count());
}

void RecorderState::reset() {
    events.clear();
    text_buffer.clear();
    held_modifiers.clear();
    last_mouse_position.reset();
    text_start_ms.reset();
    last_key_press.reset();
    start_time.reset();
    action_count = 0;
    is_recording = false;
}

void RecorderState::start(bool movements) {
    // Has to come first: reset clears is_recording and start_time, which are set below.
    reset();
    is_recording = true;
    with_movements = movements;
    start_time = clock();
}

std::optional<std::string> typed_character(const std::optional<std::string>& produced) {
    if (!produced) return std::nullopt;
    auto first = first_code_point(*produced);
    if (!first) return std::nullopt;
    const char32_t cp = first->first;
    // Surrogates pass the byte checks of first_code_point and are refused here, as are 0x7F to
    // 0x9F. A control code such as 0x03 is refused too, so with a modifier held its key is
    // recorded as a combination.
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    const bool printable = cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F);
    if (cp == 0 || surrogate || !(printable || cp == 0x09 || cp == 0x0A || cp == 0x0D)) return std::nullopt;
    // Cut by bytes at the first code point's length: "ab" gives "a".
    return produced->substr(0, first->second);
}

bool can_produce_text(Key key, const std::vector<Key>& held, const std::optional<std::string>& produced) {
    // Asked before the modifiers, so Shift with a letter that types "A" feeds the run and is not a
    // combination.
    if (typed_character(produced)) return true;
    if (held.empty()) return is_text_key(key);
    return false;
}

void process_event(RecorderState& state, const InputEvent& input, core::App* app) {
    if (!state.is_recording) return;
    const std::uint64_t ts = state.elapsed_ms();
    const InputAction& a = input.action;
    switch (a.kind) {
        case InputKind::KeyPress: {
            if (is_modifier(a.key)) {
                // A held key may repeat its press; it is listed once, so that one release clears
                // it. Modifiers add no event and leave the run open, which lets "aB" stay one
                // text.
                if (std::ranges::find(state.held_modifiers, a.key) == state.held_modifiers.end())
                    state.held_modifiers.push_back(a.key);
                return;
            }
            // F9 is left out on press and on release alike, and does not close the run.
            if (a.key.code == KeyCode::F9) return;
            const auto now = state.clock();
            if (can_produce_text(a.key, state.held_modifiers, input.text)) {
                handle_text_key(state, a.key, ts, now, app, input.text);
                return;
            }
            // The run goes into the list before the key, so that the text typed earlier stands
            // ahead of it.
            flush_text_buffer(state, ts, app);
            add_key_event(state, a.key, ts, state.held_modifiers, app);
            state.last_key_press = {a.key, now};
            return;
        }
        case InputKind::KeyRelease:
            if (is_modifier(a.key)) {
                std::erase(state.held_modifiers, a.key);
                return;
            }
            // Releases of keys that feed the run are dropped; others are kept, without modifiers
            // and without raising action_count.
            if (a.key.code == KeyCode::F9 || can_produce_text(a.key, state.held_modifiers, input.text)) return;
            append(state, {}, std::nullopt, a, ts);
            return;
        case InputKind::ButtonPress:
            // Closed first for the same reason as before a key: the text precedes the click in the
            // list.
            close_run(state, ts, app);
            append(state, state.held_modifiers, std::nullopt, a, ts);
            ++state.action_count;
            tell_page(app, state, "ButtonPress: " + button_name(a.button));
            return;
        case InputKind::ButtonRelease: append(state, {}, std::nullopt, a, ts); return;
        // A move neither closes the run nor counts as an action.
        case InputKind::PointerMove:
            state.last_mouse_position = std::pair{a.x, a.y};
            append(state, {}, std::nullopt, a, ts);
            return;
        case InputKind::Wheel: return;
    }
}

void flush_text_buffer(RecorderState& state, std::uint64_t timestamp_ms, core::App* app) {
    close_run(state, timestamp_ms, app);
}

// No app is passed, so the last text is appended without raising action_count.
void flush_remaining_text_buffer(RecorderState& state) { close_run(state, state.elapsed_ms(), nullptr); }

// Only decides; the caller does the flushing. The time returned is a fallback, since close_run
// prefers the run's own start time.
std::pair<bool, std::uint64_t> should_flush_text_buffer(const RecorderState& state) {
    if (state.text_buffer.empty() || !state.last_key_press) return {false, 0};
    if (state.clock() - state.last_key_press->second < kRunPause) return {false, 0};
    return {true, state.elapsed_ms()};
}

std::string button_name(Button button) {
    switch (button.kind) {
        case Button::Kind::Left: return "Left";
        case Button::Kind::Right: return "Right";
        case Button::Kind::Middle: return "Middle";
        case Button::Kind::Unknown: break;
    }
    return "Unknown(" + std::to_string(button.number) + ")";
}

}  // namespace velto::recorder
