#include "platform/linux/pulse_audio.hpp"

#include <pulse/pulseaudio.h>

#include <cmath>
#include <optional>

namespace velto::platform::linux {

namespace {

using Clock = std::chrono::steady_clock;

// One connection for one call: its own main loop, driven on the calling thread until the
// step in progress is done or the call's time is up.
class Connection {
public:
    Connection(Clock::time_point deadline) : deadline_(deadline) {
        loop_ = pa_mainloop_new();
        if (loop_ == nullptr) return;
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Velto");
        if (context_ == nullptr) return;
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        connected_ = drive([this] {
                         auto state = pa_context_get_state(context_);
                         return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                     }) &&
                     pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    ~Connection() {
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_ != nullptr) pa_mainloop_free(loop_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return connected_; }
    pa_context* context() const { return context_; }

    // Runs the loop until `done` holds; false when the time ran out or the loop failed.
    template <typename Done>
    bool drive(Done done) {
        while (!done()) {
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) return false;
            if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
            if (pa_mainloop_poll(loop_) < 0) return false;
            if (pa_mainloop_dispatch(loop_) < 0) return false;
        }
        return true;
    }

    // Waits for an operation to finish; false when it did not in time.
    bool finish(pa_operation* op) {
        if (op == nullptr) return false;
        bool ok = drive([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        if (!ok) pa_operation_cancel(op);
        pa_operation_unref(op);
        return ok;
    }

private:
    Clock::time_point deadline_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool connected_ = false;
};

struct SinkState {
    pa_cvolume volume{};
    bool muted = false;
};

struct SinkQuery {
    std::optional<SinkState> sink;
    bool done = false;
};

void on_sink_info(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* query = static_cast<SinkQuery*>(data);
    if (eol != 0) {
        query->done = true;
        return;
    }
    if (info != nullptr && !query->sink) query->sink = SinkState{info->volume, info->mute != 0};
}

struct Ack {
    bool done = false;
    bool success = false;
};

void on_ack(pa_context*, int success, void* data) {
    auto* ack = static_cast<Ack*>(data);
    ack->done = true;
    ack->success = success != 0;
}

constexpr const char* kDefaultSink = "@DEFAULT_SINK@";

class PulseAudio final : public Audio {
public:
    explicit PulseAudio(std::chrono::milliseconds deadline) : deadline_(deadline) {}

    std::expected<double, std::string> volume() override {
        Connection c(Clock::now() + deadline_);
        auto sink = default_sink(c);
        if (!sink) return std::unexpected(sink.error());
        return static_cast<double>(pa_cvolume_avg(&sink->volume)) / static_cast<double>(PA_VOLUME_NORM);
    }

    std::expected<void, std::string> set_volume(double fraction) override {
        Connection c(Clock::now() + deadline_);
        auto sink = default_sink(c);
        if (!sink) return std::unexpected(sink.error());
        if (!std::isfinite(fraction) || fraction < 0) fraction = 0;
        auto level = static_cast<pa_volume_t>(std::lround(fraction * PA_VOLUME_NORM));
        pa_cvolume target = sink->volume;
        pa_cvolume_set(&target, target.channels, level);
        Ack ack;
        if (!c.finish(pa_context_set_sink_volume_by_name(c.context(), kDefaultSink, &target, on_ack, &ack)) || !ack.success)
            return std::unexpected(std::string("Failed to set volume level"));
        return {};
    }

    std::expected<bool, std::string> muted() override {
        Connection c(Clock::now() + deadline_);
        auto sink = default_sink(c);
        if (!sink) return std::unexpected(sink.error());
        return sink->muted;
    }

    std::expected<void, std::string> toggle_mute() override {
        Connection c(Clock::now() + deadline_);
        auto sink = default_sink(c);
        if (!sink) return std::unexpected(sink.error());
        Ack ack;
        if (!c.finish(pa_context_set_sink_mute_by_name(c.context(), kDefaultSink, sink->muted ? 0 : 1, on_ack, &ack)) ||
            !ack.success)
            return std::unexpected(std::string("Failed to set mute state"));
        return {};
    }

private:
    // No server, no answer in time, or no default sink: the device cannot be reached.
    static std::expected<SinkState, std::string> default_sink(Connection& c) {
        if (!c.connected()) return std::unexpected(std::string(kNoEndpoint));
        SinkQuery query;
        if (!c.finish(pa_context_get_sink_info_by_name(c.context(), kDefaultSink, on_sink_info, &query)) || !query.sink)
            return std::unexpected(std::string(kNoEndpoint));
        return *query.sink;
    }

    std::chrono::milliseconds deadline_;
};

}  // namespace

std::unique_ptr<Audio> create_pulse_audio(std::chrono::milliseconds deadline) {
    return std::make_unique<PulseAudio>(deadline);
}

}  // namespace velto::platform::linux
