/*
 * Tests the settings action against a fake platform, covering the device route, the fallback to
 * media keys and the texts of the replies and errors. The table tests build a fresh platform for
 * each case and look at what the fake devices recorded. The fallback tests use the fixture, which
 * notes each pause beside the keyboard's journal, so that sequence() can give presses and pauses
 * in the one order they happened. A test that runs several fallbacks on the fixture has to clear
 * the journal between them, and the pauses too when it compares the sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/fake/fake_platform.hpp"
#include "system/settings/settings.hpp"

namespace velto::system::settings {
namespace {

using Strings = std::vector<std::string>;

// Builds the error the tests expect, so that the whole JSON form can be compared and not just its
// message.
core::AppError command_error(std::string command, std::string reason) {
    return core::SystemError{core::system_error::CommandExecution{std::move(command), std::move(reason)}};
}

// Puts the adjust value before the fixed one, so a "set" case passes {} first: request("sound",
// "set", {}, 30).
SystemSettingsParameters request(std::string category, std::string mode, std::optional<std::int32_t> adjust = {},
                                 std::optional<std::uint32_t> fixed = {}) {
    return SystemSettingsParameters{std::move(category), std::move(mode), adjust, fixed};
}

// Writes a key as the keyboard's journal does, in lower-case hexadecimal with its prefix: the mute
// key becomes "0x1008ff12".
std::string key(platform::KeySym k) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%#x", k);
    return buffer;
}

// The keys pressed (one entry per press and release) and the pauses, in one order.
class SettingsTest : public ::testing::Test {
protected:
    platform::fake::FakePlatform fake;
    // Each pause, with the number of journal entries before it.
    std::vector<std::pair<std::size_t, std::uint32_t>> pauses_at;
    // Initialised from the platform, so it has to be declared after it. The pause function does
    // not wait; it notes the time asked for and how many journal entries came before.
    SettingsHands hands =
        hands_of(&fake.platform, [this](std::uint32_t ms) { pauses_at.emplace_back(fake.input->entries().size(), ms); });

    // Merges the two records. A pause noted with count n belongs just before entry n: one key
    // press and release followed by 10 ms is stored as (2, 10) and comes out as down, up, "sleep
    // 10".
    Strings sequence() const {
        Strings out;
        Strings entries = fake.input->entries();
        std::size_t next = 0;
        // Runs one step past the last entry, because a pause after the final key has the full
        // entry count as its position.
        for (std::size_t i = 0; i <= entries.size(); ++i) {
            // A loop and not a single test, since several pauses can share one position.
            for (; next < pauses_at.size() && pauses_at[next].first == i; ++next)
                out.push_back("sleep " + std::to_string(pauses_at[next].second));
            if (i < entries.size()) out.push_back(entries[i]);
        }
        return out;
    }

    // `times` presses of the key, each followed by the pause when there is one.
    static Strings presses(platform::KeySym k, std::size_t times, std::uint32_t pause_ms) {
        Strings out;
        for (std::size_t i = 0; i < times; ++i) {
            out.push_back("key down " + key(k));
            out.push_back("key up " + key(k));
            if (pause_ms > 0) out.push_back("sleep " + std::to_string(pause_ms));
        }
        return out;
    }

    // Strings the expected parts together in order, such as all presses down and then all presses
    // up.
    static Strings joined(std::initializer_list<Strings> parts) {
        Strings out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }

    // Makes the fake sound device answer as if no server were there, which sends changes to the
    // keys.
    void server_gone() { fake.audio().unreachable = std::string(platform::kNoEndpoint); }
};

// With a working device each request makes exactly one change there and presses no key.
TEST_F(SettingsTest, SoundThroughTheServer) {
    struct Case {
        const char* name;
        SystemSettingsParameters req;
        // The device's level as a fraction of one; the messages and the value below are in
        // percent.
        double before;
        Strings changes;
        std::string message;
        std::string setting_type;
        std::uint32_t value;
    };
    // The journal shows the applied fraction and the message the reported percent. For "adjust
    // up", 0.4 reads as 40, 40 + 5 is 45, and the device gets 0.45. An adjustment reports its
    // limited target, while "set" repeats the request even above 100.
    const std::vector<Case> cases = {
        {"set", request("sound", "set", {}, 30), 0.5, {"set 0.3"}, "Volume set to 30%", "sound_set", 30},
        // The request is reported as asked for, the level applied is limited.
        {"set above the top", request("sound", "set", {}, 150), 0.5, {"set 1"}, "Volume set to 150%", "sound_set", 150},
        {"set without a value", request("sound", "set"), 0.2, {"set 0.5"}, "Volume set to 50%", "sound_set", 50},
        {"adjust up",
         request("sound", "adjust", 5),
         0.4,
         {"set 0.45"},
         "Volume adjusted from 40% to 45%",
         "sound_adjust",
         45},
        {"adjust past the top",
         request("sound", "adjust", 30),
         0.9,
         {"set 1"},
         "Volume adjusted from 90% to 100%",
         "sound_adjust",
         100},
        {"adjust below silence",
         request("sound", "adjust", -30),
         0.1,
         {"set 0"},
         "Volume adjusted from 10% to 0%",
         "sound_adjust",
         0},
        {"adjust without a value",
         request("sound", "adjust"),
         0.33,
         {"set 0.33"},
         "Volume adjusted from 33% to 33%",
         "sound_adjust",
         33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh platform for each case, so the recorded changes hold that case's alone.
        platform::fake::FakePlatform local;
        local.audio().level = c.before;
        auto r = execute_system_setting(c.req, hands_of(&local.platform, [](std::uint32_t) {}));
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(local.audio().changes(), c.changes);
        // An empty keyboard journal proves that the fallback did not run beside the device.
        EXPECT_TRUE(local.input->entries().empty());
        EXPECT_EQ(r->message, c.message);
        EXPECT_EQ(r->action, core::ActionType::SystemSettings);
        EXPECT_EQ(r->metadata, core::ActionMetadata(core::action_metadata::SystemSettings{c.setting_type, c.value}));
    }
}

// An odd level shows the rounding: 31 / 2 gives 15 presses up, while the message still says 31%.
TEST_F(SettingsTest, SettingTheVolumeWithoutAServerStepsDownToSilenceThenUp) {
    server_gone();
    auto r = execute_system_setting(request("sound", "set", {}, 31), hands);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(sequence(), joined({presses(kVolumeDownKey, 50, 10), presses(kVolumeUpKey, 15, 10)}));
    EXPECT_EQ(r->message, "Volume set to 31%");
}

// Here the device can be reached but rejects the change, and the keys take over just as when it is
// gone. A level of 4 needs two presses up after the 50 down.
TEST_F(SettingsTest, ADeviceThatRefusesTheChangeAlsoFallsBackToKeys) {
    fake.audio().refuse_changes = "Failed to set volume level";
    ASSERT_TRUE(set_windows_volume(hands, 4));
    EXPECT_EQ(sequence(), joined({presses(kVolumeDownKey, 50, 10), presses(kVolumeUpKey, 2, 10)}));
}

// The volume cannot be read, so each case starts from 50, whatever the one before pressed.
TEST_F(SettingsTest, AdjustingWithoutAServerStartsFromFiftyAndPressesHalfTheChange) {
    server_gone();
    struct Case {
        std::int32_t change;
        std::uint32_t answer;
        Strings keys;
    };
    // The answer comes from 50 plus the change, the presses from half the change rounded towards
    // zero. So -1 answers 49 without a press, -7 presses three times, and +80 presses 40 times
    // although the answer stops at 100.
    const std::vector<Case> cases = {
        {-1, 49, {}},
        {5, 55, presses(kVolumeUpKey, 2, 0)},
        {-7, 43, presses(kVolumeDownKey, 3, 0)},
        {80, 100, presses(kVolumeUpKey, 40, 0)},
        {0, 50, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        fake.input->clear();
        // Both records have to be emptied together, because a pause's position counts journal
        // entries.
        pauses_at.clear();
        auto r = execute_system_setting(request("sound", "adjust", c.change), hands);
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(r->message, "Volume adjusted from 50% to " + std::to_string(c.answer) + "%");
        EXPECT_EQ(sequence(), c.keys);
    }
}

TEST_F(SettingsTest, MuteReversesTheStateAndAnswersTheSameBothWays) {
    // Two runs on the same device: the first mutes it, the second unmutes it, and both answer
    // "Sound muted" with the value 0.
    for (bool expected_after : {true, false}) {
        auto r = execute_system_setting(request("sound", "mute"), hands);
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(fake.audio().is_muted, expected_after);
        EXPECT_EQ(r->message, "Sound muted");
        EXPECT_EQ(r->metadata, core::ActionMetadata(core::action_metadata::SystemSettings{"sound_mute", 0}));
    }
    EXPECT_TRUE(fake.input->entries().empty());
}

// A single press reverses the state, so a second one would cancel it.
TEST_F(SettingsTest, MuteWithoutAServerPressesTheMuteKeyOnce) {
    server_gone();
    auto r = execute_system_setting(request("sound", "mute"), hands);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(sequence(), presses(kMuteKey, 1, 0));
    EXPECT_EQ(r->message, "Sound muted");
}

// A failure partway through the series must stop it at once and reach the caller with the text for
// the half that failed.
TEST_F(SettingsTest, AKeyThatCannotBeSentEndsTheFallbackWithItsError) {
    server_gone();
    struct Case {
        std::size_t failing_call;
        std::string reason;
        std::size_t calls_done;
    };
    // Calls alternate press, release: the fourth call is the second key's release.
    const std::vector<Case> cases = {{0, "Failed to send key", 0}, {3, "Failed to send key up", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        fake.input->clear();
        fake.input->fail_call(c.failing_call, "display gone");
        auto r = set_windows_volume(hands, 20);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_json(), command_error("send_key", c.reason).to_json());
        EXPECT_EQ(fake.input->entries().size(), c.calls_done);
    }
    // Without a keyboard the mute request has no route left, and the error is that of a failed
    // press.
    SettingsHands no_keyboard = hands;
    no_keyboard.keyboard = nullptr;
    auto muted = execute_system_setting(request("sound", "mute"), no_keyboard);
    ASSERT_FALSE(muted);
    EXPECT_EQ(muted.error().to_string(), "System Error: Failed to execute system command 'send_key': Failed to send key");
}

TEST_F(SettingsTest, ReadingTheVolume) {
    struct Case {
        double fraction;
        std::uint32_t percent;
    };
    // The halves show the rounding: 0.125 is 12.5 and gives 13, 0.005 is 0.5 and gives 1, and
    // 0.004 is 0.4 and gives 0. Values out of range are brought to the nearest end, and
    // not-a-number reads as 0.
    const std::vector<Case> cases = {{0.125, 13},
                                     {0.994, 99},
                                     {1.0, 100},
                                     {0.0, 0},
                                     {1.53, 100},
                                     {-0.2, 0},
                                     {std::numeric_limits<double>::quiet_NaN(), 0},
                                     {0.005, 1},
                                     {0.004, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        fake.audio().level = c.fraction;
        EXPECT_EQ(get_windows_volume(hands), c.percent);
    }
}

TEST_F(SettingsTest, NoDeviceReadsAsFiftyButTheMuteReadingFails) {
    server_gone();
    EXPECT_EQ(get_windows_volume(hands), 50u);
    auto muted = get_windows_muted(hands);
    ASSERT_FALSE(muted);
    EXPECT_EQ(muted.error().to_string(),
              "System Error: Failed to execute system command 'get_mute_native': Failed to get default audio endpoint");
    // With no devices at all the answers are the same as with an unreachable one.
    SettingsHands nothing;
    EXPECT_EQ(get_windows_volume(nothing), 50u);
    EXPECT_EQ(get_windows_muted(nothing).error().to_json(),
              command_error("get_mute_native", "Failed to get default audio endpoint").to_json());
}

TEST_F(SettingsTest, TheMuteReadingAnswersTheDevicesState) {
    fake.audio().is_muted = true;
    EXPECT_EQ(get_windows_muted(hands), true);
    fake.audio().is_muted = false;
    EXPECT_EQ(get_windows_muted(hands), false);
}

// With a working backlight each request sets it exactly once and presses no key.
TEST_F(SettingsTest, BrightnessThroughTheBacklight) {
    struct Case {
        const char* name;
        SystemSettingsParameters req;
        // The level read before the change, in percent.
        std::optional<std::uint32_t> before;
        Strings calls;
        std::string message;
        std::string setting_type;
        std::uint32_t value;
    };
    // The adjust cases walk along the lower limit: from 40, -38 aims at 2 and stays there, -39
    // aims at 1, and from 50, -60 aims at -10 and becomes 1. A reading of 0 is raised to 1 first,
    // so +1 gives 2 and not 1.
    const std::vector<Case> cases = {
        {"set", request("brightness", "set", {}, 70), 20, {"brightness 70"}, "Brightness set to 70%", "brightness_set", 70},
        // A black screen is not applied, but the request is what is reported.
        {"set to zero",
         request("brightness", "set", {}, 0),
         20,
         {"brightness 1"},
         "Brightness set to 0%",
         "brightness_set",
         0},
        {"set above the top",
         request("brightness", "set", {}, 150),
         20,
         {"brightness 100"},
         "Brightness set to 150%",
         "brightness_set",
         150},
        {"set without a value",
         request("brightness", "set"),
         20,
         {"brightness 50"},
         "Brightness set to 50%",
         "brightness_set",
         50},
        {"adjust",
         request("brightness", "adjust", 15),
         40,
         {"brightness 55"},
         "Brightness adjusted by 15%, new brightness: 55%",
         "brightness_adjust",
         55},
        {"adjust below the bottom",
         request("brightness", "adjust", -60),
         50,
         {"brightness 1"},
         "Brightness adjusted by -60%, new brightness: 1%",
         "brightness_adjust",
         1},
        {"adjust to one",
         request("brightness", "adjust", -39),
         40,
         {"brightness 1"},
         "Brightness adjusted by -39%, new brightness: 1%",
         "brightness_adjust",
         1},
        {"adjust to two",
         request("brightness", "adjust", -38),
         40,
         {"brightness 2"},
         "Brightness adjusted by -38%, new brightness: 2%",
         "brightness_adjust",
         2},
        {"a dark backlight counts as one",
         request("brightness", "adjust", 1),
         0,
         {"brightness 2"},
         "Brightness adjusted by 1%, new brightness: 2%",
         "brightness_adjust",
         2},
        {"adjust past the top",
         request("brightness", "adjust", 90),
         60,
         {"brightness 100"},
         "Brightness adjusted by 90%, new brightness: 100%",
         "brightness_adjust",
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::fake::FakePlatform local;
        local.power().brightness = c.before;
        auto r = execute_system_setting(c.req, hands_of(&local.platform, [](std::uint32_t) {}));
        ASSERT_TRUE(r) << r.error().to_string();
        // Only the setting is expected in the list of calls; the reading that an adjustment makes
        // first does not appear there.
        EXPECT_EQ(local.power().calls(), c.calls);
        EXPECT_TRUE(local.input->entries().empty());
        EXPECT_EQ(r->message, c.message);
        EXPECT_EQ(r->metadata, core::ActionMetadata(core::action_metadata::SystemSettings{c.setting_type, c.value}));
    }
}

TEST_F(SettingsTest, WithoutABacklightTheBrightnessKeysArePressed) {
    // With no brightness to report, the fake stands for a machine without a backlight, so reading
    // and setting both fail.
    fake.power().brightness.reset();
    auto set = execute_system_setting(request("brightness", "set", {}, 35), hands);
    ASSERT_TRUE(set) << set.error().to_string();
    // Ten presses reach the bottom and 35 / 10 gives three up, so the last five points are
    // dropped.
    EXPECT_EQ(sequence(), joined({presses(kBrightnessDownKey, 10, 50), presses(kBrightnessUpKey, 3, 50)}));

    // The level cannot be read either: the change starts from 50.
    fake.input->clear();
    pauses_at.clear();
    auto adjusted = execute_system_setting(request("brightness", "adjust", 20), hands);
    ASSERT_TRUE(adjusted) << adjusted.error().to_string();
    EXPECT_EQ(adjusted->message, "Brightness adjusted by 20%, new brightness: 70%");
    // 50 + 20 aims at 70, reached from the bottom with seven presses up. The adjustment does not
    // simply press up twice.
    EXPECT_EQ(sequence(), joined({presses(kBrightnessDownKey, 10, 50), presses(kBrightnessUpKey, 7, 50)}));
}

TEST_F(SettingsTest, ABacklightThatRefusesTheChangeFallsBackToKeys) {
    fake.power().refuse_brightness = "Access denied";
    ASSERT_TRUE(set_windows_brightness(hands, 9));
    // A level of 9 is less than one step of ten, so after the presses down there are none up.
    EXPECT_EQ(sequence(), presses(kBrightnessDownKey, 10, 50));
}

TEST_F(SettingsTest, UnknownModesAndCategoriesAreRefusedWithTheirTexts) {
    struct Case {
        SystemSettingsParameters req;
        std::string reason;
    };
    // The comparison is exact, so a capital letter is enough to be refused. "mute" is a mode of
    // sound only, and an unknown category is refused even with a valid mode.
    const std::vector<Case> cases = {
        {request("sound", "Set"), "Invalid mode 'Set' for sound, expected: adjust, set, or mute"},
        {request("sound", ""), "Invalid mode '' for sound, expected: adjust, set, or mute"},
        {request("brightness", "Set"), "Invalid mode 'Set' for brightness, expected: adjust or set"},
        {request("brightness", "mute"), "Invalid mode 'mute' for brightness, expected: adjust or set"},
        {request("volume", "set"), "Invalid category 'volume', expected: sound or brightness"},
        {request("Sound", "set"), "Invalid category 'Sound', expected: sound or brightness"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        auto r = execute_system_setting(c.req, hands);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_json(), command_error("system_settings", c.reason).to_json());
    }
    // The JSON form was compared above; this pins the readable text that wraps the reason.
    EXPECT_EQ(execute_system_setting(request("volume", "set"), hands).error().to_string(),
              "System Error: Failed to execute system command 'system_settings': Invalid category 'volume', expected: "
              "sound or brightness");
    // Checked once after all the cases: none of the refused requests reached a device or the
    // keyboard.
    EXPECT_TRUE(fake.audio().changes().empty());
    EXPECT_TRUE(fake.power().calls().empty());
    EXPECT_TRUE(fake.input->entries().empty());
}

}  // namespace
}  // namespace velto::system::settings
