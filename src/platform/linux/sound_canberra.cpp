// The theme's sounds through libcanberra, the bell through the X server.
//
// The process keeps one libcanberra context, opened on first use and never destroyed, as
// GTK's own event sounds do. Destroying a context unloads its back end (through libltdl,
// whose state is global), and a back end's playback thread may still be returning from the
// finish callback when the waiting caller wakes: a context per call crashes there. One
// context plays any number of sounds at once; the ALSA back end opens the device anew for
// each, so a sound server that starts later is still found.

#include <canberra.h>

#include <fmt/format.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "core/system_library.hpp"
#include "platform/linux/x11/display.hpp"
#include "platform/sound.hpp"

namespace velto::platform {

namespace {

// The functions of libcanberra the program calls, each with libcanberra's own signature; the
// library (with the sound-file libraries it links) is opened at the first sound.
struct Canberra {
    decltype(&::ca_context_create) context_create = nullptr;
    decltype(&::ca_context_change_props) context_change_props = nullptr;
    decltype(&::ca_context_open) context_open = nullptr;
    decltype(&::ca_context_destroy) context_destroy = nullptr;
    decltype(&::ca_context_play_full) context_play_full = nullptr;
    decltype(&::ca_proplist_create) proplist_create = nullptr;
    decltype(&::ca_proplist_sets) proplist_sets = nullptr;
    decltype(&::ca_proplist_destroy) proplist_destroy = nullptr;
    decltype(&::ca_strerror) strerror = nullptr;
};

std::expected<const Canberra*, std::string> canberra() {
    static const std::expected<Canberra, std::string> loaded = []() -> std::expected<Canberra, std::string> {
        Canberra c;
        using core::library_function;
        auto opened = core::open_system_library(
            "libcanberra.so.0", "event sound library",
            {library_function("ca_context_create", c.context_create),
             library_function("ca_context_change_props", c.context_change_props),
             library_function("ca_context_open", c.context_open), library_function("ca_context_destroy", c.context_destroy),
             library_function("ca_context_play_full", c.context_play_full),
             library_function("ca_proplist_create", c.proplist_create),
             library_function("ca_proplist_sets", c.proplist_sets),
             library_function("ca_proplist_destroy", c.proplist_destroy), library_function("ca_strerror", c.strerror)});
        if (!opened) return std::unexpected(opened.error());
        return c;
    }();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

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

struct ProplistDeleter {
    const Canberra* ca;
    void operator()(ca_proplist* p) const { ca->proplist_destroy(p); }
};

// The process's context, or the error of opening it (tried again at the next call).
std::expected<ca_context*, int> process_context(const Canberra& ca) {
    static std::mutex mutex;
    static ca_context* context = nullptr;
    std::lock_guard lock(mutex);
    if (context != nullptr) return context;
    ca_context* opened = nullptr;
    if (int r = ca.context_create(&opened); r != CA_SUCCESS) return std::unexpected(r);
    ca.context_change_props(opened, CA_PROP_APPLICATION_NAME, "Velto", CA_PROP_APPLICATION_ID, "com.velto.app", nullptr);
    if (int r = ca.context_open(opened); r != CA_SUCCESS) {
        // Nothing ever played on it, so no thread runs in a back end it would unload.
        ca.context_destroy(opened);
        return std::unexpected(r);
    }
    context = opened;
    return context;
}

std::string failure(std::string_view event_id, std::string_view why) {
    return fmt::format("the sound \"{}\" could not be played: {}", event_id, why);
}

std::string failure(const Canberra& ca, std::string_view event_id, int code) { return failure(event_id, ca.strerror(code)); }

class CanberraSound final : public Sound {
public:
    std::expected<void, std::string> play_theme_sound(std::string_view event_id) override {
        const std::string id(event_id);
        auto lib = canberra();
        if (!lib) return std::unexpected(failure(id, lib.error()));
        const Canberra& ca = **lib;
        auto context = process_context(ca);
        if (!context) return std::unexpected(failure(ca, id, context.error()));

        ca_proplist* raw_props = nullptr;
        if (int r = ca.proplist_create(&raw_props); r != CA_SUCCESS) return std::unexpected(failure(ca, id, r));
        std::unique_ptr<ca_proplist, ProplistDeleter> props(raw_props, ProplistDeleter{&ca});
        ca.proplist_sets(props.get(), CA_PROP_EVENT_ID, id.c_str());
        ca.proplist_sets(props.get(), CA_PROP_MEDIA_ROLE, "event");

        // An error here (no device, no such sound) means no playback started and the
        // callback will not come; after a success it comes exactly once.
        Finish finish;
        if (int r = ca.context_play_full(*context, 0, props.get(), on_finish, &finish); r != CA_SUCCESS)
            return std::unexpected(failure(ca, id, r));

        std::unique_lock lock(finish.mutex);
        finish.done.wait(lock, [&] { return finish.finished; });
        if (finish.code != CA_SUCCESS) return std::unexpected(failure(ca, id, finish.code));
        return {};
    }

    std::expected<void, std::string> ring_bell() override {
        auto display = linux::x11::Display::open();
        if (!display) return std::unexpected(fmt::format("the bell could not be rung: {}", display.error()));
        linux::x11::ErrorTrap trap(display->get());
        XBell(display->get(), 0);
        if (trap.sync() != Success) return std::unexpected(fmt::format("the bell could not be rung: {}", trap.error_text()));
        return {};
    }
};

}  // namespace

std::unique_ptr<Sound> create_sound() { return std::make_unique<CanberraSound>(); }

}  // namespace velto::platform
