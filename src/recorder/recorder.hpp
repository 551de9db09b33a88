#pragma once
// One recorder per program: it starts and ends recordings, runs their threads, and keeps
// the converted actions of the last one as the pending recording until they are saved as a
// new macro or thrown away.
//
// Threads of a recording: the capture's own (the platform's), the event processor that
// applies each input to the state, and the flush timer that closes a text run after a
// pause. All three end with the recording.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/thread.hpp"
#include "macros/models.hpp"
#include "platform/recording.hpp"
#include "recorder/interpreter.hpp"

namespace velto::core {
class App;
}
namespace velto::storage {
class AppDatabase;
}

namespace velto::recorder {

struct RecorderError {
    enum class Kind : std::uint8_t { AlreadyRecording, NotRecording, NoActions, ThreadSpawn, SaveFailed };
    Kind kind;
    std::string detail;  // ThreadSpawn and SaveFailed

    std::string text() const;
    core::CommandError to_command_error() const;
    bool operator==(const RecorderError&) const = default;
};

struct RecordingPreview {
    std::string suggested_name;  // UTC "%Y-%m-%d %H:%M"
    std::uint64_t action_count = 0;
    std::uint64_t duration_ms = 0;
    bool with_movements = false;
    bool can_save = false;

    nlohmann::ordered_json to_json() const;
};

// The input of the capture as the recorder reads it; none for a key with no keycode.
std::optional<InputEvent> to_input_event(const platform::CapturedInput& input);

class Recorder {
public:
    explicit Recorder(Clock clock = [] { return std::chrono::steady_clock::now(); });
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // `capture` null, or failing to begin: the recording runs without input (logged).
    std::expected<void, RecorderError> start(core::App& app, platform::InputCapture* capture, bool with_movements);
    // The threads wind down by themselves; what was captured stays for stop().
    void request_stop();
    // Ends the recording and keeps its actions as the pending recording.
    std::expected<RecordingPreview, RecorderError> stop();
    // Stores the pending recording as a new macro; answers its id.
    std::expected<std::string, RecorderError> save(storage::AppDatabase& database, const std::string& name);
    void discard();

    bool is_recording() const;
    std::optional<std::vector<macros::models::MacroAction>> pending() const;

private:
    struct Channel {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<InputEvent> queue;
        bool closed = false;

        void send(InputEvent e);
        std::optional<InputEvent> receive();
        void close();
    };

    void stop_threads();
    void process(Channel& channel, core::App* app);
    void flush_timer(core::App* app);

    mutable std::mutex state_mutex_;
    RecorderState state_;

    std::mutex threads_mutex_;
    std::shared_ptr<Channel> channel_;  // guarded by threads_mutex_
    core::Thread processor_;
    core::Thread flusher_;
    std::unique_ptr<platform::CaptureSession> capture_;

    mutable std::mutex pending_mutex_;
    std::optional<std::vector<macros::models::MacroAction>> pending_;
};

}  // namespace velto::recorder
