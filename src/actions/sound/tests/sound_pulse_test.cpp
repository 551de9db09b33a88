// The sound arm over the real Linux sound: libcanberra playing into a PulseAudio server the
// test starts, with a null sink, and into no sound at all.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "actions/arms.hpp"
#include "engine/context.hpp"
#include "platform/platform.hpp"
#include "sound_env.hpp"

namespace velto::actions::sound {
namespace {

using namespace std::chrono_literals;

// Builds the play_sound_category action these tests dispatch; the name travels as the
// selectedSound parameter.
engine::MacroAction sound_action(const char* name) {
    engine::MacroAction a;
    a.id = "s";
    a.action_type = "play_sound_category";
    a.parameters = {{"selectedSound", name}};
    return a;
}

// A catalogue with its arms attached and a platform on which only the sound is set. Both tests
// that use it set up the sound environment first, so that create_sound and the playing run under
// it.
struct RealSound {
    RealSound() {
        // No display: a bell would fail, so a success can only come from the theme sound.
        ::unsetenv("DISPLAY");
        attach_action_arms(catalogue);
        platform.sound = platform::create_sound();
    }
    // Goes through the catalogue, not straight to the player, so the arm's choice of sound and its
    // error texts are tested too. The arm finds the player through ctx.platform.
    engine::ActionResult run(const char* name) {
        engine::RunContext ctx{catalogue};
        ctx.platform = &platform;
        return catalogue.dispatch(sound_action(name), ctx);
    }
    engine::Catalogue catalogue;
    platform::Platform platform;
};

TEST(SoundOnAServer, TheArmPlaysTheThemeSoundIntoTheSinkAndReturnsWhenItHasEnded) {
    test::PulseServer server;
    RealSound sound;
    ASSERT_TRUE(server.sink_inputs().empty());

    // The run blocks this thread until the sound has ended, so a second thread must look for the
    // stream meanwhile. Both flags are shared between the threads and therefore atomic.
    std::atomic<bool> done{false};
    std::atomic<bool> seen_playing{false};
    std::thread watcher([&] {
        while (!done && !seen_playing) seen_playing = !server.sink_inputs().empty();
    });
    auto started = std::chrono::steady_clock::now();
    auto r = sound.run("call");  // phone-incoming-call: about 1.5 s
    auto took = std::chrono::steady_clock::now() - started;
    // Set before the join, or the watcher would loop for ever when no stream shows up. The join
    // comes before the first ASSERT, because a failed ASSERT leaves the function and destroying a
    // thread that is not joined ends the program.
    done = true;
    watcher.join();

    ASSERT_TRUE(r) << r.error().to_string() << "\nserver log:\n" << server.log_text();
    EXPECT_EQ(r->message, "Sound call played successfully");
    EXPECT_EQ(r->action, core::ActionType::Sound);
    EXPECT_TRUE(seen_playing) << "no stream reached the server while the sound played";
    // The limit lies below the sound's length of about 1.5 s to leave some slack, yet far above
    // the time of a call that does not wait.
    EXPECT_GE(took, 1200ms) << "returned before the sound could have ended";
    EXPECT_TRUE(test::wait_until([&] { return server.sink_inputs().empty(); }, 10s)) << "the stream outlived the playback";
}

TEST(SoundOnAServer, SoundsPlayedFromSeveralThreadsAtOnceAllEnd) {
    test::PulseServer server;
    auto player = platform::create_sound();
    std::expected<void, std::string> results[3];
    std::vector<std::thread> threads;
    // Each thread writes its own element of the array, so no lock is needed; the results are read
    // after all the joins.
    for (auto& result : results) threads.emplace_back([&] { result = player->play_theme_sound("message"); });
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_TRUE(result) << result.error();
}

TEST(SoundOnAServer, ASoundTheThemeDoesNotHoldIsReportedAndNothingPlays) {
    test::PulseServer server;
    auto player = platform::create_sound();
    auto r = player->play_theme_sound("velto-test-no-such-sound");
    ASSERT_FALSE(r);
    // Only the start of the text is fixed; the reason after the colon is left open.
    EXPECT_NE(r.error().find("the sound \"velto-test-no-such-sound\" could not be played: "), std::string::npos)
        << r.error();
    EXPECT_TRUE(server.sink_inputs().empty());
}

TEST(SoundWithoutAServer, TheThemeSoundFailsAndWithoutADisplayTheArmFailsToo) {
    velto::test::TempDir dir;
    // This must come before RealSound, so that the player is made with the silent settings.
    test::silence_sound(dir.path());
    RealSound sound;
    auto played = sound.platform.sound->play_theme_sound("phone-incoming-call");
    ASSERT_FALSE(played);
    EXPECT_NE(played.error().find("the sound \"phone-incoming-call\" could not be played: "), std::string::npos)
        << played.error();

    // "call" fails as a theme sound, then the arm tries the bell. RealSound has unset DISPLAY, so
    // that fails too, and the answer carries the bell's error.
    auto r = sound.run("call");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(),
              "System Error: Failed to initialize input system: Sound execution failed: Failed to play sound: the bell "
              "could not be rung: cannot open the X display \"\"");
}

}  // namespace
}  // namespace velto::actions::sound
