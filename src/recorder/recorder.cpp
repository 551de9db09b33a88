/*
 * Runs a recording from start to saved macro. The capture's sink turns platform input into
 * InputEvents and queues them in a Channel; the processor thread takes them out and applies them
 * to state_, while the flush timer works on the same state. stop() takes the collected events,
 * joins the threads and converts the events into pending_, which save() writes to the database.
 * State, threads and pending actions each have their own mutex, and no function here holds two of
 * these at once. In particular state_mutex_ must be free while threads are joined, because both
 * threads lock it.
 */
#include "recorder/recorder.hpp"

#include <ctime>
#include <thread>

#include "core/app.hpp"
#include "core/logging.hpp"
#include "macros/repository.hpp"
#include "recorder/converter.hpp"
#include "storage/util.hpp"

namespace velto::recorder {

namespace {

using namespace std::chrono_literals;

// Pauses of the start and the end: they let a capture of an earlier recording that is still
// winding down deliver its last input into its own, closed channel rather than this one.
constexpr auto kSettle = 100ms;
constexpr auto kChannelSettle = 50ms;
// Also bounds how long joining the flush timer takes, since it notices the end of a recording only
// between two sleeps.
constexpr auto kFlushTick = 100ms;
// Measured by process() between an input and the last one it let through.
constexpr auto kDuplicateWithin = 50ms;

// The text is 16 characters, so the buffer has room to spare. gmtime_r fills the local tm and not
// a shared static one. Two recordings stopped within the same minute get the same suggestion.
std::string utc_minute_now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

// For "  Morning report  " the first kept index is 2 and the last is 15, so 15 - 2 + 1 = 14
// characters stay. An all-blank string has to return early, because substr would throw on npos.
std::string trimmed(const std::string& s) {
    const char* blanks = " \t\n\r\f\v";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// X numbers the buttons 1 left, 2 middle, 3 right. Other numbers are kept as Unknown, capped to
// fit a byte: 300 becomes 255, where a bare cast would wrap to 44.
Button button_of(unsigned number) {
    switch (number) {
        case 1: return {Button::Kind::Left, 0};
        case 2: return {Button::Kind::Middle, 0};
        case 3: return {Button::Kind::Right, 0};
        default: return {Button::Kind::Unknown, static_cast<std::uint8_t>(number > 255 ? 255 : number)};
    }
}

}  // namespace

std::string RecorderError::text() const {
    switch (kind) {
        case Kind::AlreadyRecording: return "Recording already in progress";
        case Kind::NotRecording: return "No recording in progress";
        case Kind::NoActions: return "Aucune action générée à partir des événements capturés.";
        case Kind::ThreadSpawn: return "Failed to spawn thread: " + detail;
        case Kind::SaveFailed: return "Échec de la sauvegarde de la macro: " + detail;
    }
    return detail;
}

core::CommandError RecorderError::to_command_error() const { return core::CommandError::from_text(text()); }

// An ordered_json keeps the keys in the order they are inserted, and the command test compares
// that order.
nlohmann::ordered_json RecordingPreview::to_json() const {
    nlohmann::ordered_json j;
    j["suggested_name"] = suggested_name;
    j["action_count"] = action_count;
    j["duration_ms"] = duration_ms;
    j["with_movements"] = with_movements;
    j["can_save"] = can_save;
    return j;
}

// The code field has two readings: a keycode for key events and a button number for button events.
// Text is attached to presses and releases alike and stays unset when the platform gave none.
std::optional<InputEvent> to_input_event(const platform::CapturedInput& input) {
    using K = platform::CapturedInput::Kind;
    InputEvent e;
    switch (input.kind) {
        case K::KeyDown:
        case K::KeyUp: {
            auto key = key_from_x(input.code, input.base_keysym);
            if (!key) return std::nullopt;
            if (!input.text.empty()) e.text = input.text;
            e.action = input.kind == K::KeyDown ? InputAction::key_press(*key) : InputAction::key_release(*key);
            return e;
        }
        case K::ButtonDown: e.action = InputAction::button_press(button_of(input.code)); return e;
        case K::ButtonUp: e.action = InputAction::button_release(button_of(input.code)); return e;
        case K::Motion: e.action = InputAction::move(input.x, input.y); return e;
        case K::Wheel: e.action = InputAction::wheel(input.dx, input.dy); return e;
    }
    return std::nullopt;
}

// The notification comes after the lock is released, so the woken receiver does not run straight
// into a held mutex.
void Recorder::Channel::send(InputEvent e) {
    {
        std::lock_guard lock(mutex);
        if (closed) return;  // the recording is over: its input goes nowhere
        queue.push_back(std::move(e));
    }
    ready.notify_one();
}

// Blocks until there is input or the channel is closed. Closing does not discard the queue: what
// is left is still handed out, and none is returned only once the channel is both closed and
// empty.
std::optional<InputEvent> Recorder::Channel::receive() {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return closed || !queue.empty(); });
    if (queue.empty()) return std::nullopt;
    InputEvent e = std::move(queue.front());
    queue.pop_front();
    return e;
}

// The flag is set under the mutex so that a receiver between its check and its sleep cannot miss
// the wake-up. Calling it again is harmless, and stop() does so by way of stop_threads().
void Recorder::Channel::close() {
    {
        std::lock_guard lock(mutex);
        closed = true;
    }
    ready.notify_all();
}

// The given clock serves the state only; duplicate detection in process() reads the steady clock
// directly.
Recorder::Recorder(Clock clock) : state_(std::move(clock)) {}

// The flag has to be cleared before the join, or the flush timer would loop for ever.
Recorder::~Recorder() {
    {
        std::lock_guard lock(state_mutex_);
        state_.is_recording = false;
    }
    std::lock_guard lock(threads_mutex_);
    stop_threads();
}

// threads_mutex_ held.
void Recorder::stop_threads() {
    // Closing comes before the join because the processor otherwise stays blocked in receive().
    // The flush timer watches is_recording instead, so the caller must have cleared that flag
    // while a timer is running.
    if (channel_) channel_->close();
    if (processor_.joinable()) processor_.join();
    if (flusher_.joinable()) flusher_.join();
    // Its destructor ends the capture's thread and waits for it.
    capture_.reset();
    channel_.reset();
}

// Success means the recording is on, not that input arrives: a missing or failing capture is only
// logged. The app is kept as a bare pointer by both threads and has to outlive them.
std::expected<void, RecorderError> Recorder::start(core::App& app, platform::InputCapture* capture, bool with_movements) {
    {
        std::lock_guard lock(state_mutex_);
        if (state_.is_recording) return std::unexpected(RecorderError{RecorderError::Kind::AlreadyRecording, {}});
    }
    {
        std::lock_guard lock(threads_mutex_);
        stop_threads();
    }
    std::this_thread::sleep_for(kSettle);
    {
        std::lock_guard lock(pending_mutex_);
        pending_.reset();
    }
    {
        std::lock_guard lock(state_mutex_);
        // Checked again because the lock was free during the pause and another start may have won.
        // This check and state_.start() share one lock, so only one caller gets through.
        if (state_.is_recording) return std::unexpected(RecorderError{RecorderError::Kind::AlreadyRecording, {}});
        state_.start(with_movements);
    }
    // Each recording gets its own channel. The sink and the processor share ownership, so a late
    // delivery finds a closed channel rather than a destroyed one.
    auto channel = std::make_shared<Channel>();
    std::this_thread::sleep_for(kChannelSettle);

    std::lock_guard lock(threads_mutex_);
    stop_threads();
    std::this_thread::sleep_for(kSettle);
    channel_ = channel;
    core::App* page = &app;
    auto spawn_failed = [](const char* name, const std::string& why) {
        return std::unexpected(
            RecorderError{RecorderError::Kind::ThreadSpawn, std::string("Failed to spawn ") + name + " thread: " + why});
    };
    auto processor = core::Thread::start({0, "event-processor"}, [this, channel, page] { process(*channel, page); });
    if (!processor) return spawn_failed("event-processor", processor.error());
    processor_ = std::move(*processor);
    auto flusher = core::Thread::start({0, "flush-timer"}, [this, page] { flush_timer(page); });
    if (!flusher) return spawn_failed("flush-timer", flusher.error());
    flusher_ = std::move(*flusher);

    if (capture == nullptr) {
        core::Logger::log(core::LogCategory::Error,
                          "Recording without input: this platform cannot capture the keyboard and pointer");
        return {};
    }
    platform::CaptureSink sink;
    // Runs on the capture's thread and only converts and queues, so that thread never waits for
    // state_mutex_.
    sink.input = [channel](const platform::CapturedInput& input) {
        if (auto e = to_input_event(input)) channel->send(std::move(*e));
    };
    // The recording stays on after the capture ends, so that stop() can still collect what came
    // before.
    sink.ended = [](const std::string& why) {
        core::Logger::log(core::LogCategory::Error, "Recording input capture ended: " + why);
    };
    auto session = capture->start(std::move(sink));
    if (!session) {
        core::Logger::log(core::LogCategory::Error, "Recording without input: " + session.error());
        return {};
    }
    capture_ = std::move(*session);
    return {};
}

// Only the flag changes. The timer leaves at its next tick and the processor drops further input,
// but the channel and the capture stay up until stop().
void Recorder::request_stop() {
    std::lock_guard lock(state_mutex_);
    state_.is_recording = false;
}

std::expected<RecordingPreview, RecorderError> Recorder::stop() {
    // Unless a stop was requested, is_recording is still true here, so input already queued is
    // still applied.
    std::this_thread::sleep_for(kSettle);
    std::vector<CapturedEvent> events;
    RecordingPreview preview;
    {
        std::lock_guard lock(state_mutex_);
        // Tests start_time and not is_recording, because request_stop() has often cleared the
        // latter by now.
        if (!state_.start_time) return std::unexpected(RecorderError{RecorderError::Kind::NotRecording, {}});
        state_.is_recording = false;
        // The open text run has to be flushed before the events are taken, since reset() follows
        // in the same lock.
        flush_remaining_text_buffer(state_);
        preview.duration_ms = state_.elapsed_ms();
        events = std::exchange(state_.events, {});
        preview.with_movements = state_.with_movements;
        state_.reset();
    }
    {
        std::lock_guard lock(threads_mutex_);
        if (channel_) channel_->close();
    }
    std::this_thread::sleep_for(kChannelSettle);
    {
        std::lock_guard lock(threads_mutex_);
        stop_threads();
    }
    std::vector<macros::models::MacroAction> actions;
    if (!events.empty()) actions = convert_events_to_actions(std::move(events), preview.with_movements);
    preview.suggested_name = utc_minute_now();
    preview.action_count = actions.size();
    preview.can_save = !actions.empty();
    std::lock_guard lock(pending_mutex_);
    // An empty list is stored too. It lets save() tell a recording without actions (NoActions)
    // from no recording at all (NotRecording).
    pending_ = std::move(actions);
    return preview;
}

std::expected<std::string, RecorderError> Recorder::save(storage::AppDatabase& database, const std::string& name) {
    const std::string clean = trimmed(name);
    // Refused before pending_ is touched, so a blank name costs nothing and the caller can try
    // again.
    if (clean.empty()) return std::unexpected(RecorderError{RecorderError::Kind::SaveFailed, "empty name"});
    std::vector<macros::models::MacroAction> actions;
    {
        std::lock_guard lock(pending_mutex_);
        if (!pending_) return std::unexpected(RecorderError{RecorderError::Kind::NotRecording, {}});
        // Moved out so that the database work runs without the lock. A second save in the meantime
        // finds nothing pending.
        actions = std::move(*pending_);
        pending_.reset();
    }
    // The empty recording is already used up at this point: a further save answers NotRecording.
    if (actions.empty()) return std::unexpected(RecorderError{RecorderError::Kind::NoActions, {}});

    macros::models::Macro macro;
    macro.id = storage::new_uuid_v4();
    macro.name = clean;
    macro.created_at = storage::now_ms();
    macro.updated_at = macro.created_at;
    macro.is_favorite = false;
    macro.is_enabled = true;
    macro.version = 1;
    macro.tags = "";
    macro.execution_count = 0;
    macro.icon_name = "script.svg";
    macro.icon_color = "#3b82f6";
    macro.execution_mode = "instant";
    macro.actions_count = static_cast<std::int64_t>(actions.size());
    // The copy receives the macro's id and positions counted from 0, while the original stays
    // intact to be put back if the write fails.
    std::vector<macros::models::MacroAction> rows = actions;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].macro_id = macro.id;
        rows[i].position = static_cast<std::int64_t>(i);
    }
    auto saved = macros::repository::save_macro_with_actions(database, macro, rows);
    if (!saved) {
        std::lock_guard lock(pending_mutex_);
        pending_ = std::move(actions);
        return std::unexpected(RecorderError{RecorderError::Kind::SaveFailed, saved.error().message});
    }
    return *saved;
}

void Recorder::discard() {
    std::lock_guard lock(pending_mutex_);
    pending_.reset();
}

bool Recorder::is_recording() const {
    std::lock_guard lock(state_mutex_);
    return state_.is_recording;
}

std::optional<std::vector<macros::models::MacroAction>> Recorder::pending() const {
    std::lock_guard lock(pending_mutex_);
    return pending_;
}

// Ends when the channel is closed and drained. Only neighbouring inputs are compared, so a quick
// press, release, press of one key is kept whole.
void Recorder::process(Channel& channel, core::App* app) {
    std::optional<std::pair<InputAction, std::chrono::steady_clock::time_point>> previous;
    while (auto input = channel.receive()) {
        const auto now = std::chrono::steady_clock::now();
        // A dropped input does not renew the window. With equal actions at 0, 30 and 60 ms, the
        // one at 30 is dropped and the one at 60 is kept, being 60 ms after the last accepted.
        if (previous && previous->first == input->action &&
            std::chrono::duration_cast<std::chrono::milliseconds>(now - previous->second) < kDuplicateWithin)
            continue;
        previous = {input->action, now};
        std::lock_guard lock(state_mutex_);
        if (!state_.is_recording) continue;  // asked to stop: what is still queued is dropped
        process_event(state_, *input, app);
    }
}

void Recorder::flush_timer(core::App* app) {
    for (;;) {
        // Sleeps without the lock, so the processor is free to work between ticks.
        std::this_thread::sleep_for(kFlushTick);
        std::lock_guard lock(state_mutex_);
        if (!state_.is_recording) return;
        auto [flush, elapsed] = should_flush_text_buffer(state_);
        if (flush) flush_text_buffer(state_, elapsed, app);
    }
}

}  // namespace velto::recorder
