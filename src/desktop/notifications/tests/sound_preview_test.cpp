// The sound preview command over the real Linux sound: libcanberra playing into a
// PulseAudio server the test starts, with a null sink, and into no sound server at all.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "actions/sound/tests/sound_env.hpp"
#include "command_context.hpp"
#include "desktop/notifications/commands.hpp"
#include "dispatch/dispatcher.hpp"
#include "platform/sound.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::notifications {
namespace {

using namespace std::chrono_literals;
using dispatch::Reply;

struct Preview {
    Preview() {
        // No display: a bell would fail, so a success can only come from the theme sound.
        ::unsetenv("DISPLAY");
        register_notification_commands(commands);
        fixture.platform.platform.sound = platform::create_sound();
    }
    Reply call(const char* name) {
        std::promise<Reply> p;
        auto f = p.get_future();
        EXPECT_TRUE(dispatcher.dispatch("preview_notification_sound", {{"soundType", name}},
                                        [&](Reply r) { p.set_value(std::move(r)); }));
        EXPECT_EQ(f.wait_for(30s), std::future_status::ready);
        return f.get();
    }
    dispatch::CommandSet commands;
    test::TestContext fixture;
    dispatch::Dispatcher dispatcher{commands, fixture.context};
};

TEST(SoundPreviewOnAServer, TheThemeSoundPlaysIntoTheSinkBeforeTheAnswer) {
    actions::sound::test::PulseServer server;
    Preview preview;
    std::atomic<bool> done{false};
    std::atomic<bool> seen_playing{false};
    std::thread watcher([&] {
        while (!done && !seen_playing) seen_playing = !server.sink_inputs().empty();
    });
    auto r = preview.call("call2");
    done = true;
    watcher.join();
    ASSERT_TRUE(r.has_value()) << r.error().dump();
    EXPECT_EQ(*r, "Sound call2 played successfully");
    EXPECT_TRUE(seen_playing.load());
    EXPECT_TRUE(server.sink_inputs().empty());  // over by the time it answered
}

TEST(SoundPreviewWithoutAServer, NeitherSoundNorBellIsTheFailure) {
    test::TempDir dir;
    actions::sound::test::silence_sound(dir.path());
    Preview preview;
    auto r = preview.call("alarm");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error()["message"].get<std::string>().starts_with("Failed to play sound: ")) << r.error().dump();
    EXPECT_EQ(preview.call("silent").value(), "Silent sound - no preview");
}

}  // namespace
}  // namespace velto::desktop::notifications
