/*
 * Drives the sound arm through the program's catalogue and compares the response, the calls the
 * fake player recorded and the lines written to standard output. Fixture joins a catalogue with a
 * fake platform, and its run method dispatches one action. The tests go from picking the name,
 * through the table of theme sounds and the fallback to the bell, to the cases where nothing can
 * sound. One test leaves the fakes aside and looks up the theme's files on the machine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "actions/arms.hpp"
#include "actions/sound/sound_arm.hpp"
#include "desktop/media/sound_names.hpp"
#include "engine/context.hpp"
#include "platform/fake/fake_platform.hpp"

namespace velto::actions::sound {
namespace {

using nlohmann::json;
using Calls = std::vector<std::string>;

// The type is a parameter because the catalogue accepts two spellings for this arm.
engine::MacroAction sound_action(json params, std::string type = "play_sound_category") {
    engine::MacroAction a;
    a.id = "s";
    a.action_type = std::move(type);
    a.parameters = std::move(params);
    return a;
}

// The program's catalogue, as main builds it, over the fake platform.
struct Fixture {
    Fixture() { attach_action_arms(catalogue); }
    // The context is new for each run, but the fake player belongs to the fixture and keeps its
    // calls, so a test that compares calls from a clean start needs a new Fixture.
    engine::ActionResult run(json params, std::string type = "play_sound_category") {
        engine::RunContext ctx{catalogue};
        ctx.platform = &fake.platform;
        return catalogue.dispatch(sound_action(std::move(params), std::move(type)), ctx);
    }
    engine::Catalogue catalogue;
    platform::fake::FakePlatform fake;
};

TEST(SoundArm, TheNameComesFromTheFirstKeyHoldingAString) {
    // The rows cover priority, values of the wrong kind and misspelt keys. With selectedSound 5
    // and soundPath "alarm2" the number is skipped and "alarm2" wins; an array and an object leave
    // no string, so the name is "default". An empty string is kept as the name.
    const struct {
        json params;
        std::string name;
    } cases[] = {
        {json::object(), "default"},
        {{{"selectedSound", "call2"}}, "call2"},
        {{{"soundPath", "alarm2"}}, "alarm2"},
        {{{"sound_path", "sms"}}, "sms"},
        {{{"selectedSound", "reminder"}, {"soundPath", "alarm"}, {"sound_path", "call"}}, "reminder"},
        {{{"soundPath", "alarm"}, {"sound_path", "call"}}, "alarm"},
        {{{"selectedSound", 5}, {"soundPath", "alarm2"}}, "alarm2"},
        {{{"selectedSound", nullptr}, {"soundPath", true}, {"sound_path", "message"}}, "message"},
        {{{"selectedSound", json::array({"call"})}, {"soundPath", json::object()}}, "default"},
        {{{"selected_sound", "call"}, {"SoundPath", "call"}}, "default"},
        {{{"selectedSound", ""}}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sound_name_from(c.params), c.name) << c.params.dump();
        Fixture f;
        auto r = f.run(c.params);
        ASSERT_TRUE(r) << c.params.dump() << ": " << r.error().to_string();
        // Also holds for the empty name, where the message has two spaces in a row.
        EXPECT_EQ(r->message, "Sound " + c.name + " played successfully") << c.params.dump();
    }
}

TEST(SoundArm, EachNamePlaysItsThemeSoundAndAnyOtherRingsTheBell) {
    const struct {
        const char* name;
        Calls calls;
    } cases[] = {
        {"default", {"theme message"}},
        {"message", {"theme message-new-instant"}},
        {"reminder", {"theme window-attention"}},
        {"sms", {"theme message-new-instant"}},
        {"alarm", {"theme alarm-clock-elapsed"}},
        {"alarm2", {"theme alarm-clock-elapsed"}},
        {"alarm3", {"theme alarm-clock-elapsed"}},
        {"alarm4", {"theme alarm-clock-elapsed"}},
        {"alarm5", {"theme alarm-clock-elapsed"}},
        {"call", {"theme phone-incoming-call"}},
        {"call2", {"theme phone-incoming-call"}},
        {"call3", {"theme phone-incoming-call"}},
        // Names are exact: no case folding, no trimming.
        {"Alarm", {"bell"}},
        {"call ", {"bell"}},
        {"beep", {"bell"}},
        {"", {"bell"}},
        {"silent", {}},
    };
    for (const auto& c : cases) {
        // Both spellings must reach the same arm and give the same calls.
        for (const char* type : {"play_sound_category", "play-sound-category"}) {
            Fixture f;
            auto r = f.run({{"selectedSound", c.name}}, type);
            ASSERT_TRUE(r) << c.name << ": " << r.error().to_string();
            EXPECT_TRUE(r->success);
            EXPECT_EQ(r->action, core::ActionType::Sound);
            EXPECT_EQ(r->message, std::string("Sound ") + c.name + " played successfully");
            EXPECT_FALSE(r->metadata);
            // Compares the whole list, so an extra bell after a theme sound would fail, as would a
            // call of any kind for "silent".
            EXPECT_EQ(f.fake.sound().calls(), c.calls) << c.name << " via " << type;
        }
    }
}

// Guards the table in sound_names against entries that name no file. It reads the real theme
// directory, so the machine needs the theme installed; the assertion on the directory stops the
// test with one clear message instead of a failure per entry.
TEST(SoundArm, EveryThemeSoundIsOneTheFreedesktopThemeHolds) {
    const std::filesystem::path theme = "/usr/share/sounds/freedesktop/stereo";
    ASSERT_TRUE(std::filesystem::is_directory(theme)) << "sound-theme-freedesktop is not installed";
    for (const auto& entry : desktop::media::sound_names()) {
        EXPECT_TRUE(std::filesystem::exists(theme / (std::string(entry.theme_sound) + ".oga")))
            << entry.name << " → " << entry.theme_sound;
    }
}

TEST(SoundArm, ASoundThatCannotBePlayedRingsTheBellAndStillSucceeds) {
    Fixture f;
    // From here the fake turns down theme sounds with this text, which must turn up again in the
    // log.
    f.fake.sound().refuse_theme_sounds("the sound \"alarm-clock-elapsed\" could not be played: No such driver");
    ::testing::internal::CaptureStdout();
    auto r = f.run({{"soundPath", "alarm"}});
    // Fetched before the assertions, because a failed ASSERT returns at once and would leave
    // standard output captured.
    std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->message, "Sound alarm played successfully");
    // The refused attempt is recorded too, so the list shows the order: theme sound first, bell
    // second.
    EXPECT_EQ(f.fake.sound().calls(), (Calls{"theme alarm-clock-elapsed", "bell"}));
    EXPECT_NE(out.find("could not be played: No such driver; ringing the bell instead"), std::string::npos) << out;
    EXPECT_NE(out.find("Sound executed successfully: Sound alarm played successfully"), std::string::npos) << out;
}

TEST(SoundArm, FailsOnlyWhenNothingAtAllCanSound) {
    // The player's reason travels outwards and gains a prefix at each layer: "Failed to play
    // sound: " from the sound code, "Sound execution failed: " from the arm, and the system
    // error's own text in to_string().
    const std::string no_display = "the bell could not be rung: cannot open the X display \":99\"";
    const std::string played_nothing = "Sound execution failed: Failed to play sound: " + no_display;
    const struct {
        const char* name;
        bool theme_refused;
        Calls calls;
        std::string error;  // empty: success
    } cases[] = {
        {"default", true, {"theme message", "bell"}, played_nothing},
        {"beep", false, {"bell"}, played_nothing},
        // The bell is only the fallback: a theme sound that played needs no display.
        {"call", false, {"theme phone-incoming-call"}, ""},
        {"silent", true, {}, ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        if (c.theme_refused) f.fake.sound().refuse_theme_sounds("no sound server");
        // The bell is refused in all the cases, so what decides the outcome is whether a theme
        // sound played or none was wanted. "beep" has no theme sound and goes straight to the
        // bell, so it fails even though theme sounds work.
        f.fake.sound().refuse_bell(no_display);
        ::testing::internal::CaptureStdout();
        auto r = f.run({{"selectedSound", c.name}});
        std::string out = ::testing::internal::GetCapturedStdout();
        // Checked before the branch on success, so it covers the failing and the succeeding cases
        // alike.
        EXPECT_EQ(f.fake.sound().calls(), c.calls) << c.name;
        if (c.error.empty()) {
            EXPECT_TRUE(r) << c.name;
            continue;
        }
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().to_string(), "System Error: Failed to initialize input system: " + c.error);
        // The log line carries the reason without the arm's "Sound execution failed: " prefix,
        // which is added just to the returned error.
        EXPECT_NE(out.find("Failed to execute sound: Failed to play sound: " + no_display), std::string::npos) << out;
    }
}

TEST(SoundArm, WithoutASoundPlayerOnlySilentSucceeds) {
    const std::string no_player =
        "System Error: Failed to initialize input system: Sound execution failed: Failed to execute sound command: "
        "this platform has no sound player";
    engine::Catalogue catalogue;
    attach_action_arms(catalogue);
    platform::Platform soundless;  // a platform with no sound interface
    // Both ways of having no player: no platform at all, and a platform whose sound pointer is
    // empty. sound_arm turns both into a null player, so the error is the same. The cast gives the
    // list a single element type; a bare nullptr beside a Platform* would not compile.
    for (platform::Platform* p : {static_cast<platform::Platform*>(nullptr), &soundless}) {
        engine::RunContext ctx{catalogue};
        ctx.platform = p;
        auto r = catalogue.dispatch(sound_action(json::object()), ctx);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), no_player);
        // "silent" needs no player, so it succeeds in the same context where the default sound has
        // just failed.
        auto silent = catalogue.dispatch(sound_action({{"selectedSound", "silent"}}), ctx);
        ASSERT_TRUE(silent) << silent.error().to_string();
        EXPECT_EQ(silent->message, "Sound silent played successfully");
    }
}

// The lines come from two places: the first and last from sound_arm, those between from the code
// that plays the sound.
TEST(SoundArm, WritesTheTraceAndLogLinesInOrder) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"alarm2",
         {"Playing sound type: alarm2", "🔊 Previewing sound type: alarm2", "🎵 Playing sound: alarm-clock-elapsed",
          "Sound executed successfully: Sound alarm2 played successfully"}},
        // A name outside the table asks a notification for the default's sound, yet beeps.
        {"Alarm",
         {"Playing sound type: Alarm", "🔊 Previewing sound type: Alarm", "🎵 Playing sound: message",
          "Sound executed successfully: Sound Alarm played successfully"}},
        {"silent",
         {"Playing sound type: silent", "🔊 Previewing sound type: silent",
          "Sound executed successfully: Silent sound - no preview"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(f.run({{"selectedSound", c.name}}));
        std::string out = ::testing::internal::GetCapturedStdout();
        std::size_t at = 0;
        for (const auto& line : c.lines) {
            // The search resumes where the previous match ended, so a line that is present but too
            // early counts as missing. Other output between the lines is allowed.
            auto found = out.find(line, at);
            ASSERT_NE(found, std::string::npos) << c.name << ": \"" << line << "\" missing or out of order in\n" << out;
            at = found + line.size();
        }
        // The ordered search cannot notice an extra line, so the absence of the playing line is
        // checked separately.
        if (std::string_view(c.name) == "silent") {
            EXPECT_EQ(out.find("🎵"), std::string::npos) << out;
        }
    }
}

}  // namespace
}  // namespace velto::actions::sound
