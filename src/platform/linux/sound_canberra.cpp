// The theme's sounds through libcanberra, the bell through the X server.
//
// libcanberra picks its back end (PulseAudio, ALSA …) when a context opens, so each call
// opens a context of its own: a sound server that starts after the program is found, and
// calls from several threads share nothing.

#include <canberra.h>

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/linux/x11/display.hpp"
#include "platform/sound.hpp"

namespace velto::platform {

namespace {

// What the finish callback, which runs on one of libcanberra's threads, hands back.
struct Finish {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int code = CA_SUCCESS;
};

void on_finish(ca_context*, std::uint32_t, int error_code, void* userdata) {
    auto* finish = static_cast<Finish*>(userdata);
    std::lock_guard lock(finish->mutex);
    finish->finished = true;
    finish->code = error_code;
    finish->done.notify_all();
}

struct ContextDeleter {
    void operator()(ca_context* c) const { ca_context_destroy(c); }
};
struct ProplistDeleter {
    void operator()(ca_proplist* p) const { ca_proplist_destroy(p); }
};

std::string failure(std::string_view event_id, int code) {
    return fmt::format("the sound \"{}\" could not be played: {}", event_id, ca_strerror(code));
}

class CanberraSound final : public Sound {
public:
    std::expected<void, std::string> play_theme_sound(std::string_view event_id) override {
        const std::string id(event_id);
        // Declared before the context: destroying the context ends any playback still
        // running, so no callback can reach `finish` once it is gone.
        Finish finish;

        ca_context* raw_context = nullptr;
        if (int r = ca_context_create(&raw_context); r != CA_SUCCESS) return std::unexpected(failure(id, r));
        std::unique_ptr<ca_context, ContextDeleter> context(raw_context);
        ca_context_change_props(context.get(), CA_PROP_APPLICATION_NAME, "Velto", CA_PROP_APPLICATION_ID,
                                "com.velto.app", nullptr);
        if (int r = ca_context_open(context.get()); r != CA_SUCCESS) return std::unexpected(failure(id, r));

        ca_proplist* raw_props = nullptr;
        if (int r = ca_proplist_create(&raw_props); r != CA_SUCCESS) return std::unexpected(failure(id, r));
        std::unique_ptr<ca_proplist, ProplistDeleter> props(raw_props);
        ca_proplist_sets(props.get(), CA_PROP_EVENT_ID, id.c_str());
        ca_proplist_sets(props.get(), CA_PROP_MEDIA_ROLE, "event");

        // An error here (no device, no such sound) means no playback started and the
        // callback will not come.
        if (int r = ca_context_play_full(context.get(), 0, props.get(), on_finish, &finish); r != CA_SUCCESS)
            return std::unexpected(failure(id, r));

        std::unique_lock lock(finish.mutex);
        finish.done.wait(lock, [&] { return finish.finished; });
        if (finish.code != CA_SUCCESS) return std::unexpected(failure(id, finish.code));
        return {};
    }

    std::expected<void, std::string> ring_bell() override {
        auto display = x11::Display::open();
        if (!display) return std::unexpected(fmt::format("the bell could not be rung: {}", display.error()));
        x11::ErrorTrap trap(display->get());
        XBell(display->get(), 0);
        if (trap.sync() != Success) return std::unexpected(fmt::format("the bell could not be rung: {}", trap.error_text()));
        return {};
    }
};

}  // namespace

std::unique_ptr<Sound> create_sound() { return std::make_unique<CanberraSound>(); }

}  // namespace velto::platform
