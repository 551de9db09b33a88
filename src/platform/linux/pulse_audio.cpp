/*
 * Reads and changes the volume and mute state of the default sink through libpulse, which is
 * loaded at run time. Each volume or mute call builds its own Connection, whose main loop runs on
 * the calling thread, and tears it down on return. Callbacks run while that loop is being driven,
 * so they can write into structs on the caller's stack without locks. Each call looks up the sink
 * first, which shows that the server answers and supplies the channel layout and mute state a
 * change builds on. One deadline, fixed when the Connection is built, covers connecting, lookup
 * and change together.
 */
#include "platform/linux/pulse_audio.hpp"

#include <pulse/pulseaudio.h>

#include <cmath>
#include <optional>

#include "core/system_library.hpp"

namespace velto::platform::linux {

namespace {

using Clock = std::chrono::steady_clock;

// The functions of libpulse the program calls, each with libpulse's own signature; the
// library (with the sound-file libraries it links) is opened at the first call.
struct Pulse {
    // decltype does not evaluate its operand, so naming the libpulse functions here creates no
    // link-time dependency on the library.
    decltype(&::pa_mainloop_new) mainloop_new = nullptr;
    decltype(&::pa_mainloop_get_api) mainloop_get_api = nullptr;
    decltype(&::pa_mainloop_prepare) mainloop_prepare = nullptr;
    decltype(&::pa_mainloop_poll) mainloop_poll = nullptr;
    decltype(&::pa_mainloop_dispatch) mainloop_dispatch = nullptr;
    decltype(&::pa_mainloop_free) mainloop_free = nullptr;
    decltype(&::pa_context_new) context_new = nullptr;
    decltype(&::pa_context_connect) context_connect = nullptr;
    decltype(&::pa_context_get_state) context_get_state = nullptr;
    decltype(&::pa_context_disconnect) context_disconnect = nullptr;
    decltype(&::pa_context_unref) context_unref = nullptr;
    decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name = nullptr;
    decltype(&::pa_context_set_sink_volume_by_name) context_set_sink_volume_by_name = nullptr;
    decltype(&::pa_context_set_sink_mute_by_name) context_set_sink_mute_by_name = nullptr;
    decltype(&::pa_operation_get_state) operation_get_state = nullptr;
    decltype(&::pa_operation_cancel) operation_cancel = nullptr;
    decltype(&::pa_operation_unref) operation_unref = nullptr;
    decltype(&::pa_cvolume_avg) cvolume_avg = nullptr;
    decltype(&::pa_cvolume_set) cvolume_set = nullptr;
};

// Nothing when the library cannot be opened: then no server can be reached either.
const Pulse* pulse() {
    // The static is initialised once, even if several threads arrive together. A failed load is
    // remembered too, so it is not tried again while the process runs.
    static const std::optional<Pulse> loaded = []() -> std::optional<Pulse> {
        Pulse p;
        using core::library_function;
        auto opened = core::open_system_library(
            "libpulse.so.0", "sound server library",
            {library_function("pa_mainloop_new", p.mainloop_new),
             library_function("pa_mainloop_get_api", p.mainloop_get_api),
             library_function("pa_mainloop_prepare", p.mainloop_prepare),
             library_function("pa_mainloop_poll", p.mainloop_poll),
             library_function("pa_mainloop_dispatch", p.mainloop_dispatch),
             library_function("pa_mainloop_free", p.mainloop_free), library_function("pa_context_new", p.context_new),
             library_function("pa_context_connect", p.context_connect),
             library_function("pa_context_get_state", p.context_get_state),
             library_function("pa_context_disconnect", p.context_disconnect),
             library_function("pa_context_unref", p.context_unref),
             library_function("pa_context_get_sink_info_by_name", p.context_get_sink_info_by_name),
             library_function("pa_context_set_sink_volume_by_name", p.context_set_sink_volume_by_name),
             library_function("pa_context_set_sink_mute_by_name", p.context_set_sink_mute_by_name),
             library_function("pa_operation_get_state", p.operation_get_state),
             library_function("pa_operation_cancel", p.operation_cancel),
             library_function("pa_operation_unref", p.operation_unref), library_function("pa_cvolume_avg", p.cvolume_avg),
             library_function("pa_cvolume_set", p.cvolume_set)});
        if (!opened) return std::nullopt;
        return p;
    }();
    return loaded ? &*loaded : nullptr;
}

// One connection for one call: its own main loop, driven on the calling thread until the
// step in progress is done or the call's time is up.
class Connection {
public:
    Connection(Clock::time_point deadline) : deadline_(deadline), pa_(pulse()) {
        // Each early return leaves connected_ false and the remaining handles null; the destructor
        // releases whatever was created up to then.
        if (pa_ == nullptr) return;
        loop_ = pa_->mainloop_new();
        if (loop_ == nullptr) return;
        context_ = pa_->context_new(pa_->mainloop_get_api(loop_), "Velto");
        if (context_ == nullptr) return;
        if (pa_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
        // PA_CONTEXT_IS_GOOD turns false once the context has failed or terminated, so a refused
        // connection ends the wait at once instead of using up the deadline. The wait can
        // therefore succeed without a usable context, which is why READY is checked again
        // afterwards.
        connected_ = drive([this] {
                         auto state = pa_->context_get_state(context_);
                         return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                     }) &&
                     pa_->context_get_state(context_) == PA_CONTEXT_READY;
    }
    ~Connection() {
        // The context goes before the loop because it was created on that loop's API. If the
        // library did not load, both handles are null and pa_ is not dereferenced.
        if (context_ != nullptr) {
            pa_->context_disconnect(context_);
            pa_->context_unref(context_);
        }
        if (loop_ != nullptr) pa_->mainloop_free(loop_);
    }
    // A copy would hold the same raw handles and free them a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return connected_; }
    const Pulse& pa() const { return *pa_; }  // once connected
    pa_context* context() const { return context_; }

    // Runs the loop until `done` holds; false when the time ran out or the loop failed.
    template <typename Done>
    bool drive(Done done) {
        // The condition is tested before the clock, so a step that is already done succeeds even
        // when the time has run out.
        while (!done()) {
            // Recomputed on each pass, so wakeups that bring no result do not extend the wait.
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) return false;
            // The timeout is an int in microseconds: the default 2000 ms starts near 2000000, and
            // the type can hold about 35 minutes. It must be positive here, since libpulse takes
            // -1 as waiting without limit. Prepare, poll and dispatch together make one iteration
            // and must run in this order.
            if (pa_->mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
            if (pa_->mainloop_poll(loop_) < 0) return false;
            if (pa_->mainloop_dispatch(loop_) < 0) return false;
        }
        return true;
    }

    // Waits for an operation to finish; false when it did not in time.
    bool finish(pa_operation* op) {
        // libpulse returns a null operation when the request could not be issued.
        if (op == nullptr) return false;
        // Any state but RUNNING ends the wait, including a cancelled operation. True therefore
        // means "over", not "succeeded", and callers must also look at what the callback stored.
        bool ok = drive([this, op] { return pa_->operation_get_state(op) != PA_OPERATION_RUNNING; });
        // After cancelling, the callback can no longer fire, so it cannot write to the caller's
        // stack struct once that is gone.
        if (!ok) pa_->operation_cancel(op);
        pa_->operation_unref(op);
        return ok;
    }

private:
    Clock::time_point deadline_;
    const Pulse* pa_;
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
    // A nonzero eol marks the end of the list or an error, and carries no sink to read.
    if (eol != 0) {
        query->done = true;
        return;
    }
    // The info is valid only during this callback, so volume and mute are copied out. The first
    // entry wins.
    if (info != nullptr && !query->sink) query->sink = SinkState{info->volume, info->mute != 0};
}

// Success starts false, so an operation that ends without its callback counts as a failure.
struct Ack {
    bool done = false;
    bool success = false;
};

void on_ack(pa_context*, int success, void* data) {
    auto* ack = static_cast<Ack*>(data);
    ack->done = true;
    ack->success = success != 0;
}

// A special name the server resolves to its current default sink, so no sink name has to be stored
// between calls.
constexpr const char* kDefaultSink = "@DEFAULT_SINK@";

class PulseAudio final : public Audio {
public:
    explicit PulseAudio(std::chrono::milliseconds deadline) : deadline_(deadline) {}

    std::expected<double, std::string> volume() override {
        Connection c(Clock::now() + deadline_);
        auto sink = default_sink(c);
        if (!sink) return std::unexpected(sink.error());
        // Averages the channels and scales so that PA_VOLUME_NORM is 1.0. A sink amplified beyond
        // that level reads above 1.
        return static_cast<double>(c.pa().cvolume_avg(&sink->volume)) / static_cast<double>(PA_VOLUME_NORM);
    }

    std::expected<void, std::string> set_volume(double fraction) override {
        Connection c(Clock::now() + deadline_);
        auto sink = default_sink(c);
        if (!sink) return std::unexpected(sink.error());
        // NaN, either infinity and negative values become silence. Values above 1 are passed on:
        // 1.5 asks for one and a half times PA_VOLUME_NORM.
        if (!std::isfinite(fraction) || fraction < 0) fraction = 0;
        auto level = static_cast<pa_volume_t>(std::lround(fraction * PA_VOLUME_NORM));
        // Starting from the sink's own volume keeps its channel count. The next call then gives
        // each channel the same level, so a left-right balance is evened out.
        pa_cvolume target = sink->volume;
        c.pa().cvolume_set(&target, target.channels, level);
        Ack ack;
        if (!c.finish(c.pa().context_set_sink_volume_by_name(c.context(), kDefaultSink, &target, on_ack, &ack)) ||
            !ack.success)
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
        // libpulse takes the wanted state, not a flip, so the opposite of the state just read on
        // this connection is sent.
        if (!c.finish(c.pa().context_set_sink_mute_by_name(c.context(), kDefaultSink, sink->muted ? 0 : 1, on_ack, &ack)) ||
            !ack.success)
            return std::unexpected(std::string("Failed to set mute state"));
        return {};
    }

private:
    // No server, no answer in time, or no default sink: the device cannot be reached.
    static std::expected<SinkState, std::string> default_sink(Connection& c) {
        // Must come first: without a connection, the function table and the context may be null.
        if (!c.connected()) return std::unexpected(std::string(kNoEndpoint));
        SinkQuery query;
        if (!c.finish(c.pa().context_get_sink_info_by_name(c.context(), kDefaultSink, on_sink_info, &query)) || !query.sink)
            return std::unexpected(std::string(kNoEndpoint));
        return *query.sink;
    }

    // A duration, not a point in time: each call adds it to the current clock.
    std::chrono::milliseconds deadline_;
};

}  // namespace

// Contacts no server, so creation succeeds without one and an unreachable device shows up as an
// error of the first call.
std::unique_ptr<Audio> create_pulse_audio(std::chrono::milliseconds deadline) {
    return std::make_unique<PulseAudio>(deadline);
}

}  // namespace velto::platform::linux
