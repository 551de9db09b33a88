/*
 * Binds the recorder's operations to named commands in the recorder family of the command set.
 * Starting, stopping, saving and discarding act on one Recorder that the lambdas share, so a stop
 * answers with the preview of what an earlier start gathered, and a save or discard deals with
 * what is then pending. Showing and updating the overlay leave that Recorder alone and only
 * forward the caller's figures to the page as an event.
 */
#include "recorder/commands.hpp"

#include <memory>

#include "core/app.hpp"
#include "dispatch/registry.hpp"
#include "platform/platform.hpp"
#include "recorder/recorder.hpp"

namespace velto::recorder {

namespace {

using dispatch::CommandContext;
using Result = std::expected<void, core::CommandError>;

// ordered_json keeps insertion order, so action_count is written before duration although the
// arguments come the other way round. Both are plain 64-bit numbers, so a swapped call would
// compile without a word.
nlohmann::ordered_json banner(std::uint64_t duration, std::uint64_t action_count) {
    nlohmann::ordered_json j;
    j["action_count"] = action_count;
    j["duration"] = duration;
    return j;
}

// The failure text is a prefix, joined directly to the emit error; that is why the callers'
// strings end in a colon and a space.
Result emit_banner(CommandContext& ctx, const char* event, const char* failure, std::uint64_t duration,
                   std::uint64_t action_count) {
    if (auto sent = ctx.app.emit(event, banner(duration, action_count)); !sent)
        return std::unexpected(core::CommandError::from_text(failure + sent.error()));
    return {};
}

}  // namespace

void register_recorder_commands(dispatch::CommandSet& commands) {
    dispatch::Registry registry = commands.registry(dispatch::Family::Recorder);
    // The one recorder of this command set: its commands share it, and it goes with them.
    auto recorder = std::make_shared<Recorder>();

    registry.add("start_recording", [recorder](CommandContext& ctx, bool with_movements) -> Result {
        if (auto started = recorder->start(ctx.app, ctx.platform.input_capture.get(), with_movements); !started)
            return std::unexpected(started.error().to_command_error());
        return {};
    });
    // Answers success without waiting for a result or handing one back; the preview comes from
    // stop_recording.
    registry.add("request_stop_recording", [recorder](CommandContext&) -> Result {
        recorder->request_stop();
        return {};
    });
    registry.add("stop_recording", [recorder](CommandContext&) -> std::expected<nlohmann::ordered_json, core::CommandError> {
        auto preview = recorder->stop();
        if (!preview) return std::unexpected(preview.error().to_command_error());
        return preview->to_json();
    });
    registry.add("save_pending_recording",
                 [recorder](CommandContext& ctx, const std::string& name) -> std::expected<std::string, core::CommandError> {
                     // The save writes to the database of the calling context, while the recording
                     // itself lives in the shared Recorder.
                     auto saved = recorder->save(ctx.database, name);
                     if (!saved) return std::unexpected(saved.error().to_command_error());
                     return *saved;
                 });
    registry.add("discard_pending_recording", [recorder](CommandContext&) { recorder->discard(); });
    registry.add("show_recording_overlay", [](CommandContext& ctx, std::uint64_t duration, std::uint64_t action_count) {
        return emit_banner(ctx, "recording-overlay-shown", "Failed to emit overlay shown event: ", duration, action_count);
    });
    registry.add("update_recording_overlay", [](CommandContext& ctx, std::uint64_t duration, std::uint64_t action_count) {
        return emit_banner(ctx, "recording-overlay-updated", "Failed to emit overlay update event: ", duration,
                           action_count);
    });
    // The page shows its own banner; there is nothing of the back end's to hide.
    registry.add("hide_recording_overlay", [](CommandContext&) {});
}

}  // namespace velto::recorder
